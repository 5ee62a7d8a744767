/*
 * Turns raw axis readings into machine and workpiece coordinates. A new reading passes from
 * SetAxisRawValue to ApplyAxisReading, which corrects it by the tables, subtracts the zero and
 * hands the difference to the buffer, where it is scaled and multiplied by the current transform.
 * A preset runs the other way, from workpiece to machine, and leaves the raw reading alone. Guard
 * is recursive because these calls nest and each takes it again; the buffer's FBusy is not.
 */
#include "geometry/input/posbuf.h"

#include <cfloat>
#include <cmath>

namespace {

bool ValidAxis(int axis) { return axis >= 0 && axis < 3; }

// The readings arrive on the readout thread while the main thread zeroes,
// presets and installs tables: every use of the axis state holds its guard.
using TPosModule = TPositionState;
using TAxisHold = std::lock_guard<std::recursive_mutex>;

TPosModule& Module() { return PositionState(); }

// Caller holds Guard. The step matrices are derived from the two tables, so all four are emptied
// together.
void ClearTables(TPosModule& m) {
  m.Active = false;
  m.Readings.Free();
  m.Corrected.Free();
  m.ReadingSteps.Free();
  m.CorrectedSteps.Free();
}

// A row 0, 10, 25 gives 10, 15. Needs at least two columns to yield a step, which
// SetCompensationTables checks first.
TMatrix ColumnSteps(const TMatrix& t) {
  TMatrix s(t.GetRows(), t.GetCols() - 1);
  for (int i = 0; i < t.GetRows(); ++i)
    for (int j = 0; j + 1 < t.GetCols(); ++j) s[i][j] = t[i][j + 1] - t[i][j];
  return s;
}

}  // namespace

void TPosBuf::Lock() { FBusy.lock(); }
void TPosBuf::Unlock() { FBusy.unlock(); }

TMatrix TPosBuf::GetCurrentMatrix() {
  std::lock_guard<std::mutex> hold(FBusy);
  return FCurrent;
}

bool TPosBuf::SetCurrentMatrix(const TMatrix& m) {
  // Inverted before the lock is taken: a failure shows a box, and a wrong
  // inverse must never replace the transform in use.
  bool ok = false;
  TMatrix inverse = InverseOf(m, &ok);
  if (!ok) return false;
  std::lock_guard<std::mutex> hold(FBusy);
  FCurrent = m;
  FInverse = std::move(inverse);
  // The stage has not moved: the machine position stays and only its workpiece view is recomputed.
  // Positions are row vectors, so the matrix stands on the right.
  FWorkpiece = FMachine * FCurrent;
  return true;
}

void TPosBuf::SetMachineAxis(int axis, float d) {
  if (!ValidAxis(axis)) return;
  float scale;
  {
    // The scale is copied out in its own scope, so this call never waits for Guard while holding
    // FBusy.
    TAxisHold axes(Module().Guard);
    scale = Module().Scale[axis];
  }
  std::lock_guard<std::mutex> hold(FBusy);
  FMachine[0][axis] = d * scale;
  FWorkpiece = FMachine * FCurrent;
}

void TPosBuf::SetWorkpieceAxis(int axis, float v) {
  if (!ValidAxis(axis)) return;
  std::lock_guard<std::mutex> hold(FBusy);
  FWorkpiece[0][axis] = v;
  // All machine coordinates are recomputed, since under a rotated transform one workpiece
  // coordinate depends on several machine axes.
  FMachine = FWorkpiece * FInverse;
}

void TPosBuf::GetWorkpiecePosition(float* x, float* y, float* z) {
  std::lock_guard<std::mutex> hold(FBusy);
  *x = float(FWorkpiece[0][0]);
  *y = float(FWorkpiece[0][1]);
  *z = float(FWorkpiece[0][2]);
}

TPosBuf& PosBuf() { return PositionState().Buffer; }

TMatrix GetCurrentMatrix() { return PosBuf().GetCurrentMatrix(); }

bool SetCurrentMatrix(const TMatrix& m) { return PosBuf().SetCurrentMatrix(m); }

void SetAxisRawValue(int axis, float v) {
  if (!ValidAxis(axis)) return;
  TAxisHold axes(Module().Guard);
  // Only a finite reading is a position: a NaN or infinity that a device
  // reply decodes to keeps the axis's last reading.
  if (v != Module().Raw[axis] && std::isfinite(v)) ApplyAxisReading(axis, v);
}

float GetAxisRawValue(int axis) {
  if (!ValidAxis(axis)) return 0.0f;
  TAxisHold axes(Module().Guard);
  return Module().Raw[axis];
}

// Reading and zero are compensated separately because the correction varies along the axis. If 15
// corrects to 15.2 and a zero of 10 to 10.1, the distance is 5.1, not 5. Guard stays held until
// the buffer is updated, so readings cannot overtake one another.
void ApplyAxisReading(int axis, float v) {
  if (!ValidAxis(axis)) return;
  TPosModule& m = Module();
  TAxisHold axes(m.Guard);
  m.Raw[axis] = v;
  float d;
  if (m.Active)
    d = float(CompensateAxis(axis, v)) - float(CompensateAxis(axis, m.Zero[axis]));
  else
    d = v - m.Zero[axis];
  SetMachineAxis(axis, d);
}

void SetMachineAxis(int axis, float d) { PosBuf().SetMachineAxis(axis, d); }

int ZeroAxisHere(int axis) {
  if (!ValidAxis(axis)) return 1;
  TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  m.Zero[axis] = m.Raw[axis];
  // Called directly because SetAxisRawValue would skip a reading equal to the stored one.
  ApplyAxisReading(axis, m.Raw[axis]);
  return 1;
}

int ZeroAxisReset(int axis) {
  if (!ValidAxis(axis)) return 1;
  TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  m.Zero[axis] = 0;
  ApplyAxisReading(axis, m.Raw[axis]);
  return 1;
}

void SetWorkpieceAxis(int axis, float v) { PosBuf().SetWorkpieceAxis(axis, v); }

void GetWorkpiecePosition(float* x, float* y, float* z) { PosBuf().GetWorkpiecePosition(x, y, z); }

void SetAxisSigns(const TPoint3D& s) {
  TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  m.Scale[0] = s.x;
  m.Scale[1] = s.y;
  m.Scale[2] = s.z;
}

void GetAxisSigns(TPoint3D& s) {
  const TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  s.x = m.Scale[0];
  s.y = m.Scale[1];
  s.z = m.Scale[2];
}

void InstallCompensationTables(const TMatrix& readings, const TMatrix& corrected) {
  TAxisHold axes(Module().Guard);
  ClearTables(Module());
  SetCompensationTables(readings, corrected);
}

void SetCompensationTables(const TMatrix& readings, const TMatrix& corrected) {
  TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  ClearTables(m);
  // Tested after clearing, so rejected tables leave compensation off. The position is not
  // recomputed here; new tables count from the next applied reading.
  if (readings.GetCols() < 2 || corrected.GetRows() != readings.GetRows() ||
      corrected.GetCols() != readings.GetCols())
    return;
  m.Readings = readings;
  m.Corrected = corrected;
  m.ReadingSteps = ColumnSteps(readings);
  m.CorrectedSteps = ColumnSteps(corrected);
  m.Active = true;
}

bool IsCompensationEnabled() {
  TAxisHold axes(Module().Guard);
  return Module().Active;
}

void GetCompensationTables(TMatrix& readings, TMatrix& corrected) {
  const TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  readings = m.Readings;
  corrected = m.Corrected;
}

long double CompensateAxis(int axis, float x) {
  const TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  if (axis < 0 || axis >= m.Readings.GetRows()) return x;
  const int n = m.Readings.GetCols();
  if (n < 2) return x;
  const double* R = m.Readings[axis];
  const double* C = m.Corrected[axis];
  if (R[0] > x) return x;            // below the table
  if (!(R[n - 1] >= x)) return x;    // above it, or not comparable
  // Searched from the right for the last column below x. Its right neighbour is then at least x,
  // so the step divided by below is positive.
  int i = n - 2;
  for (; i >= 0; --i) {
    if (R[i] == x) return C[i];
    if (R[i] < x) break;
  }
  if (i < 0) i = 0;
  // With readings 0, 10, 20 and corrected 0, 10.1, 20.3, x = 15 stops at i = 1: 10.1 + 10.2 * 5 /
  // 10 = 15.2.
  return (long double)C[i] +
         (long double)m.CorrectedSteps[axis][i] * ((long double)x - R[i]) /
             (long double)m.ReadingSteps[axis][i];
}

void ResetPositionBuffer() {
  TPosModule& m = Module();
  TAxisHold axes(Module().Guard);
  ClearTables(m);
  for (int a = 0; a < 3; ++a) {
    // Marks an axis without a reading, so that an ordinary first reading differs and is applied.
    m.Raw[a] = FLT_MAX;
    m.Zero[a] = 0;
    m.Scale[a] = 1;
  }
  TPosBuf& p = PosBuf();
  // The matrices are set directly under one hold, so no other thread sees a half-reset buffer.
  std::lock_guard<std::mutex> hold(p.FBusy);
  p.FMachine = TPosBuf::HomogeneousOrigin();
  p.FWorkpiece = TPosBuf::HomogeneousOrigin();
  p.FCurrent = TPosBuf::Identity4();
  p.FInverse = TPosBuf::Identity4();
}
