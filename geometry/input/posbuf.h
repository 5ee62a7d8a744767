#pragma once
// The position buffer: where the stage is. Raw axis readings from the
// readout are compensated (scale compensation tables, zero offsets, axis
// scale) into machine coordinates, and the current coordinate transform
// turns those into workpiece coordinates. Presets of workpiece coordinates
// go back through the inverse transform.
//
// Axes are 0 = X, 1 = Y, 2 = Z; callers pass only these.
#include <cfloat>
#include <mutex>

#include "core/maths/matrix.h"
#include "core/maths/point.h"

// The constructors here are inline: the session that holds this state
// (geometry/base/session.cpp) makes it from this header alone and so calls
// nothing back in posbuf.cpp, which reaches the state through the session.
class TPosBuf {
 public:
  TPosBuf()
      : FMachine(HomogeneousOrigin()),
        FWorkpiece(HomogeneousOrigin()),
        FCurrent(Identity4()),
        FInverse(Identity4()) {}
  TPosBuf(const TPosBuf&) = delete;
  TPosBuf& operator=(const TPosBuf&) = delete;

  // The busy flag. The members below take it themselves, only while they
  // copy or recompute the matrices; a caller holding it must not call them.
  void Lock();
  void Unlock();

  TMatrix GetCurrentMatrix();
  // current = m and its inverse; the workpiece position follows. When m
  // cannot be inverted the box "Matrix Inverse Error !! " is shown, the
  // previous transform stays in place and the result is false.
  bool SetCurrentMatrix(const TMatrix& m);
  // machine[axis] = d x the axis scale; the workpiece position follows.
  void SetMachineAxis(int axis, float d);
  // A preset: workpiece[axis] = v, machine = workpiece x inverse.
  void SetWorkpieceAxis(int axis, float v);
  void GetWorkpiecePosition(float* x, float* y, float* z);

 private:
  friend void ResetPositionBuffer();
  static TMatrix HomogeneousOrigin() {
    TMatrix v(1, 4);
    v[0][0] = v[0][1] = v[0][2] = 0.0;
    v[0][3] = 1.0;
    return v;
  }
  static TMatrix Identity4() {
    TMatrix m(4, 4);
    m.Identity();
    return m;
  }
  TMatrix FMachine;    // 1 x 4 row vector (x, y, z, 1)
  TMatrix FWorkpiece;  // 1 x 4, = machine x current
  TMatrix FCurrent;    // 4 x 4, machine -> workpiece
  TMatrix FInverse;    // 4 x 4, inverse of current
  std::mutex FBusy;
};

// The state of the position buffer, one part of the measuring session
// (geometry/session.h), which makes it anew on reset: the instance and,
// beside it, the axis readings, zero offsets, scales and compensation
// tables. Guard covers everything but the instance (which has its own
// lock); a call holding both takes Guard first.
struct TPositionState {
  TPosBuf Buffer;
  float Raw[3];
  float Zero[3] = {0, 0, 0};
  float Scale[3] = {1, 1, 1};
  TMatrix Readings, Corrected;           // one row per axis
  TMatrix ReadingSteps, CorrectedSteps;  // column differences, cols - 1 wide
  bool Active = false;
  std::recursive_mutex Guard;
  TPositionState() : Raw{FLT_MAX, FLT_MAX, FLT_MAX} {}
};
TPositionState& PositionState();

// The one instance.
TPosBuf& PosBuf();

TMatrix GetCurrentMatrix();
bool SetCurrentMatrix(const TMatrix& m);

// Applies v when it differs from the stored raw value of the axis (a NaN
// never differs). The first reading after start always applies.
void SetAxisRawValue(int axis, float v);
float GetAxisRawValue(int axis);
// raw = v; machine = (compensated v - compensated zero) x axis scale.
void ApplyAxisReading(int axis, float v);
void SetMachineAxis(int axis, float d);
// The current raw reading becomes the zero of the axis (it then reads 0).
int ZeroAxisHere(int axis);
// Zero offset back to 0: the axis shows its raw reading again.
int ZeroAxisReset(int axis);
// Preset of one workpiece coordinate. It holds until the next reading of the
// stage that differs from the stored one, which the raw value and zero offset
// (untouched by the preset) then place again.
void SetWorkpieceAxis(int axis, float v);
void GetWorkpiecePosition(float* x, float* y, float* z);

// The three axis scale factors (a negative one reverses the axis); setting
// them does not recompute the position.
void SetAxisSigns(const TPoint3D& s);
void GetAxisSigns(TPoint3D& s);

// Compensation tables: one row per axis, one column per calibration point;
// readings increasing along the row, corrected holds the true values.
// Tables of unequal shape or with fewer than 2 columns switch compensation
// off and leave no tables installed.
void InstallCompensationTables(const TMatrix& readings, const TMatrix& corrected);
void SetCompensationTables(const TMatrix& readings, const TMatrix& corrected);
bool IsCompensationEnabled();
void GetCompensationTables(TMatrix& readings, TMatrix& corrected);
// Piecewise linear inside the calibrated range of the axis, unchanged outside.
long double CompensateAxis(int axis, float x);

// Back to the start-up state: identity transform, origin, no raw readings,
// zero offsets 0, scale 1, no compensation.
void ResetPositionBuffer();
