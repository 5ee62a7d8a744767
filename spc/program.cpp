/*
 * Collects measured values from solids into the tests of an SPC program. Each code names an object
 * within one period and a value of it, and code i belongs to feature i, so codes and features must
 * be added together and in the same order. A value goes from AddObjectValues to AddTest under its
 * code's index, and from there to the test whose feature has the same name. Names, not positions,
 * tie features to tests, which is why duplicates are refused and renaming changes both copies.
 */
#include "spc/program.h"

#include <climits>
#include <cmath>
#include <ostream>

#include "geometry/base/solid.h"
#include "platform/diag/diagnostics.h"

int TSpcCode::CollectTests(TArrData<TSolid*>& features, int step, TMapArr<TTest>& out) const {
  if (step < 1) return 1;  // a walk that never moves would not end
  // The index is wider than int, so adding a large step cannot overflow. Starting at object 2 with
  // step 5, a list of 12 gives entries 2 and 7. Samples are appended to what out already holds.
  for (long long k = GetObj(); k >= 0 && k < features.GetCount(); k += step) {
    TSolid* s = features.At(static_cast<int>(k));
    // A feature without that value (a failed fit has none) gives no sample.
    if (s && GetMsg() >= 0 && GetMsg() < s->GetValueCount())
      out.Add(TTest(static_cast<float>(s->GetValue(GetMsg()))));
  }
  return 1;
}

// ---- TSpcObj ----------------------------------------------------------------------

TSpcObj::TSpcObj(std::string name) : Name(std::move(name)), Features(2, 0, 2), Tests(2, 0, 2) {}

void TSpcObj::Clear() {
  Features.Clear();
  Tests.Clear();
}

// Empties samples and counts but keeps the tests and features, so feature indices stay valid.
void TSpcObj::ClearTests() {
  for (int i = 0; i < Tests.GetCount(); ++i) {
    Tests.At(i).Clear();
    Tests.At(i).Counts.Clear();
  }
}

int TSpcObj::FindTestOfFeature(const TFeature& feature) const {
  for (int i = 0; i < Tests.GetCount(); ++i)
    if (Tests.At(i).Feature.Name == feature.Name) return i;
  // INT_MAX means not found in all three searches.
  return INT_MAX;
}

// Where tolerances overlap, the earliest feature that accepts the value wins.
int TSpcObj::FindFeatureForValue(const TTest& sample) const {
  for (int i = 0; i < Features.GetCount(); ++i)
    if (Features.At(i).IsPass(sample.Value)) return i;
  return INT_MAX;
}

int TSpcObj::FindFeatureByName(const std::string& name) const {
  for (int i = 0; i < Features.GetCount(); ++i)
    if (Features.At(i).Name == name) return i;
  return INT_MAX;
}

// A test whose name exists has its samples appended to that one. The result is the index of the
// test merged into, or INT_MAX when the test was added as new.
int TSpcObj::AddSpcTest(const TSpcTest& test) {
  int found = INT_MAX;
  for (int i = 0; i < Tests.GetCount(); ++i)
    if (Tests.At(i).Name == test.Name) {
      found = i;
      break;
    }
  if (found == INT_MAX) {
    Tests.Add(test);
  } else {
    for (int s = 0; s < test.GetCount(); ++s) Tests.At(found).Add(test.At(s));
  }
  if (FindFeatureByName(test.Feature.Name) == INT_MAX) Features.Add(test.Feature);
  return found;
}

int TSpcObj::AddTest(const TTest& sample, int f) {
  if (f < 0) return -1;
  // A value no float holds (an overflow, a failed measurement) would make
  // every limit and statistic of its test NaN or infinite.
  if (!std::isfinite(sample.Value)) {
    DiagWrite("SPC: a value that is not finite is not added to feature " + std::to_string(f));
    return -1;
  }
  // INT_MAX as the feature index asks for a choice by value; a value no feature accepts is
  // refused.
  if (f == INT_MAX) {
    f = FindFeatureForValue(sample);
    if (f == INT_MAX) return -1;
  }
  if (f >= Features.GetCount()) return -1;
  // Indices only: appending a test may move every test and feature.
  int t = FindTestOfFeature(Features.At(f));
  if (t == INT_MAX) {
    // The first sample of a feature creates its test, with a copy of the feature so that the
    // search by name finds it next time.
    const TFeature feature = Features.At(f);
    if (Tests.Add(TSpcTest(feature.Name, feature)) == 0) return -1;
    t = Tests.GetCount() - 1;
  }
  const int s = Tests.At(t).GetCount();
  Tests.At(t).Add(sample);
  // Packs test and sample index into one number: test 2, sample 10 gives 131082.
  return t * 65536 + s;
}

namespace {

bool IsAngleDeg(const std::string& u) {
  return u == "角度" || u == "度分秒" || u == "deg" || u == "d-m-s";
}
bool IsAngleRad(const std::string& u) { return u == "弳度" || u == "rad"; }
bool IsMm(const std::string& u) { return u == "mm" || u == "公釐"; }
bool IsInch(const std::string& u) { return u == "inch" || u == "英吋"; }

// 0 when no conversion applies.
float UnitChangeFactor(const std::string& from, const std::string& to) {
  // Units must match one of the listed spellings exactly. Two spellings of the same unit, such as
  // mm and 公釐, give 0, so the values stay as they are.
  if (IsAngleDeg(from) && IsAngleRad(to)) return 0.017453292f;
  if (IsAngleRad(from) && IsAngleDeg(to)) return 57.29578f;
  if (IsMm(from) && IsInch(to)) return 0.03937008f;
  if (IsInch(from) && IsMm(to)) return 25.4f;
  return 0.0f;
}

void CopyFeatureFields(const TFeature& g, TFeature& f) {
  f.Name = g.Name;
  f.Kind = g.Kind;
  f.Nominal = g.Nominal;
  f.Upper = g.Upper;
  f.Lower = g.Lower;
  f.Decimals = g.Decimals;
  f.Unit = g.Unit;
  for (int i = 0; i < 4; ++i) f.Texts[i] = g.Texts[i];
}

}  // namespace

bool TSpcObj::UpdateFeature(int a, TFeature& g) {
  if (a < 0 || a >= Features.GetCount()) return false;
  // A copy, because the entry is overwritten below. The test must be looked up under the old name.
  const TFeature o = Features.At(a);
  const int t = FindTestOfFeature(o);
  if (t == INT_MAX) return false;
  const int other = FindFeatureByName(g.Name);
  // Keeping its own name is allowed; taking another feature's name would make the lookup by name
  // ambiguous. All refusals come before the first change.
  if (other != INT_MAX && other != a) return false;
  const float factor = UnitChangeFactor(o.Unit, g.Unit);
  if (factor != 0.0f) {
    TSpcTest& test = Tests.At(t);
    for (int i = 0; i < test.GetCount(); ++i) test.At(i).Value = test.At(i).Value * factor;
    // The caller's g is expected in the old unit and is converted in place: a nominal of 50.8 mm
    // becomes about 2 inch.
    g.Nominal = g.Nominal * factor;
    g.Upper = g.Upper * factor;
    g.Lower = g.Lower * factor;
  }
  CopyFeatureFields(g, Features.At(a));
  CopyFeatureFields(g, Tests.At(t).Feature);
  return true;
}

void TSpcObj::GetTimeRange(TMyTime& first, TMyTime& last) const {
  first = last = TMyTime();
  bool any = false;
  for (int i = 0; i < Tests.GetCount(); ++i) {
    TMyTime f, l;
    const TSpcTest& t = Tests.At(i);
    // Tests without samples or counts have no times to offer. If all are empty, both results stay
    // at the default time.
    if (t.GetCount() == 0 && t.Counts.GetCount() == 0) continue;
    t.GetTimeRange(f, l);
    if (!any || f.Time < first.Time) first = f;
    if (!any || l.Time > last.Time) last = l;
    any = true;
  }
}

// ReadSpcObjRecord reads by position, so both functions must keep the same order.
void WriteSpcObjRecord(std::ostream& os, const TSpcObj& obj) {
  WriteTextLine(os, obj.Name);
  WriteTextLine(os, obj.Texts[0]);
  WriteTextLine(os, obj.Texts[1]);
  WriteFeatureList(os, obj.Features);
  WriteSpcTestList(os, obj.Tests);
}

bool ReadSpcObjRecord(TSpcLineReader& in, TSpcObj& obj) {
  obj.Name = in.Text(256);
  obj.Texts[0] = in.Text(256);
  obj.Texts[1] = in.Text(256);
  ReadFeatureList(in, obj.Features);
  ReadSpcTestList(in, obj.Tests);
  // Asked once at the end; on false the object may be partly filled.
  return in.Ok();
}

// ---- TSpcPrg ----------------------------------------------------------------------

TSpcPrg::TSpcPrg(std::string name) : TMapArr<TSpcCode>(5, 0, 5), SpcObj(std::move(name)) {}

void TSpcPrg::Clear() {
  // The qualified name reaches the list's own Clear; without it this function would call itself.
  TMapArr<TSpcCode>::Clear();
  SpcObj.Clear();
  Period = 0;
}

void TSpcPrg::ClearTests() { SpcObj.ClearTests(); }

bool TSpcPrg::AddCode(int raw, const TSpcTest& test) {
  // AddSpcTest adds no feature for a known name, so accepting it would leave one code more than
  // features and shift the pairing.
  if (SpcObj.FindFeatureByName(test.Feature.Name) != INT_MAX) return false;
  if (Add(TSpcCode(raw)) == 0) return false;
  SpcObj.AddSpcTest(test);
  return true;
}

int TSpcPrg::AddObjectValues(TArrData<TSolid*>& features, int k) {
  if (Period < 1) return 0;
  if (k < 0 || k >= features.GetCount()) return 1;
  // With a period of 4, entry 9 is object 1 of the third round and feeds the codes for object 1.
  const int j = k % Period;
  TSolid* f = features.At(k);
  if (!f) return 1;
  for (int i = 0; i < GetCount(); ++i) {
    if (At(i).GetObj() != j) continue;
    const int v = At(i).GetMsg();
    if (v >= 0 && v < f->GetValueCount())
      SpcObj.AddTest(TTest(static_cast<float>(f->GetValue(v))), i);
  }
  return 1;
}

int TSpcPrg::RebuildTests(TArrData<TSolid*>& features) {
  // Replaying the whole list would otherwise double the samples already held. Without a period the
  // tests simply stay empty.
  ClearTests();
  for (int k = 0; k < features.GetCount(); ++k) AddObjectValues(features, k);
  return 1;
}
