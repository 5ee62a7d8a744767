/*
 * Computes the statistics of a test over its samples, formats single values for display, and turns
 * the SPC records into lines of text and back. Writers and readers form pairs that must keep the
 * same fields in the same order, because the lines carry no field names. Larger records are built
 * from smaller ones, and each list is preceded by its element count. A reader does not stop at a
 * failed part: the failure stays in the shared TSpcLineReader, the final Ok() reports it, and the
 * list readers add an element only when its own reader returned true.
 */
#include "spc/records.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <ostream>

#include "core/maths/transform.h"

const char* const SpcUnitNames[3] = {"mm", "inch", "angle"};

TCount::TCount(TMyTime time, float defects, float inspected, std::string category)
    : TMyTime(time), Defects(defects), Inspected(inspected), Ratio(defects / inspected),
      Category(std::move(category)) {}

TFeature::TFeature() = default;

TFeature::TFeature(std::string name, float nominal, float upper, float lower, int kind)
    : Name(std::move(name)), Kind(kind), Nominal(nominal), Upper(upper), Lower(lower),
      Decimals(3), Unit(SpcUnitNames[0]) {}

// A fresh record holds two zeros in each list; ReadConDataRecord replaces them with the values of
// the file.
TConData::TConData() {
  for (auto& list : Lists) {
    list.ReInit(2, 0, 2, false);
    list.Add(0.0f);
    list.Add(0.0f);
  }
}

TSpcTest::TSpcTest() : TMapArr<TTest>(10, 0, 50), Counts(10, 0, 50) {}

TSpcTest::TSpcTest(std::string name, const TFeature& feature)
    : TMapArr<TTest>(10, 0, 50), Counts(10, 0, 50), Name(std::move(name)), Feature(feature) {}

int TSpcTest::AddCount(const TCount& count) { return Counts.Add(count); }

// Find compares with TCount::operator==, so a match means the same Category, whatever the time or
// the remark. A merge changes the figures only; the stored time stamp and remark stay.
int TSpcTest::MergeCount(const TCount& count, bool merge) {
  if (!merge) return AddCount(count);
  const int i = Counts.Find(count);
  if (i == INT_MAX) return AddCount(count);
  TCount& c = Counts.At(i);
  // 1 defect in 10 merged with 30 in 100 gives 31 in 110, a ratio of about 0.28, where the mean of
  // the ratios 0.1 and 0.3 would be 0.2.
  c.Defects += count.Defects;
  c.Inspected += count.Inspected;
  // The ratio of the totals: averaging the two ratios would weigh a small
  // lot as much as a large one.
  c.Ratio = c.Defects / c.Inspected;
  return i;
}

double TSpcTest::GetSum() const {
  double s = 0.0;
  for (int i = 0; i < GetCount(); ++i) s += At(i).Value;
  return s;
}

double TSpcTest::GetMean() const { return GetCount() > 0 ? GetSum() / GetCount() : 0.0; }

float TSpcTest::GetMax() const {
  // Keeps the start value -1e20 from coming out as the maximum of an empty test.
  if (GetCount() == 0) return 0.0f;
  float m = -1e20f;
  for (int i = 0; i < GetCount(); ++i) m = std::max(m, At(i).Value);
  return m;
}

float TSpcTest::GetMin() const {
  if (GetCount() == 0) return 0.0f;
  float m = 1e20f;
  for (int i = 0; i < GetCount(); ++i) m = std::min(m, At(i).Value);
  return m;
}

// Shared by both deviations. Samples 1, 2 and 3 have the mean 2 and give 1 + 0 + 1 = 2.
double TSpcTest::SquareSum() const {
  const float mean = static_cast<float>(GetMean());
  double s = 0.0;
  for (int i = 0; i < GetCount(); ++i) {
    const double d = static_cast<double>(At(i).Value) - mean;
    s += d * d;
  }
  return s;
}

// For samples 1, 2 and 3 the sum 2 is divided by n - 1 = 2, which gives 1. A single sample returns
// early, since the divisor would be 0.
double TSpcTest::GetStdDev() const {
  if (GetCount() < 2) return 0.0;
  const double s = SquareSum();
  return s > 1e-10 ? std::sqrt(s / (GetCount() - 1)) : 0.0;
}

// Divides by n instead: samples 1, 2 and 3 give sqrt(2 / 3), about 0.816.
double TSpcTest::GetStdDevN() const {
  if (GetCount() < 2) return 0.0;
  const double s = SquareSum();
  return s > 1e-10 ? std::sqrt(s / GetCount()) : 0.0;
}

// The limits are read at call time, so a change to Feature also changes the result for samples
// already stored.
int TSpcTest::GetPassCount() const {
  int n = 0;
  for (int i = 0; i < GetCount(); ++i)
    if (Feature.IsPass(At(i).Value)) ++n;
  return n;
}

// An index out of range gives false, the same answer as a failed sample; a caller that must tell
// the two apart checks the index first.
bool TSpcTest::IsPassAt(int i) const {
  if (i < 0 || i >= GetCount()) return false;
  return Feature.IsPass(At(i).Value);
}

// Spans the variable and the attribute samples together. The first stamp seen becomes both ends of
// the range, so the caller need not initialise first and last; without samples of either kind both
// become 0.
void TSpcTest::GetTimeRange(TMyTime& first, TMyTime& last) const {
  bool any = false;
  auto take = [&](const TMyTime& t) {
    if (!any || t.Time < first.Time) first = t;
    if (!any || t.Time > last.Time) last = t;
    any = true;
  };
  for (int i = 0; i < GetCount(); ++i) take(At(i));
  for (int i = 0; i < Counts.GetCount(); ++i) take(Counts.At(i));
  if (!any) first = last = TMyTime();
}

// Scales by the step, adds half in the direction of the sign and cuts off the fraction. With d =
// 2, 1.237 becomes 123.7, then 124.2, then 124 and so about 1.24; -1.237 gives -1.24 the same way.
// With d = 0 the step is 1, so 0.7 stays 0.7.
double RoundToDecimals(double x, int d) {
  double step = 1.0;
  for (int i = 0; i < d; ++i) step *= 0.1;
  if (std::fabs(x) > step) return step * std::trunc(x / step + std::copysign(0.5, x));
  return x;
}

std::string FormatTestValue(const TTest& sample, const TFeature& feature) {
  // Decimals may come from a file line and hold any int, so it is bounded before it serves as a
  // precision.
  const int d = std::clamp(feature.Decimals, 0, 15);
  const std::string& u = feature.Unit;
  // Degrees also stand for every unit not matched below, so mm and inch values take the plain
  // number path.
  tagAngleUnit unit = auDEG;
  if (u == "弳度" || u == "rad")
    unit = auRAD;
  else if (u == "度分秒" || u == "deg.min'sec\"")
    unit = auDEG60;
  if (unit == auDEG) {
    // A float has at most 39 digits before the point; with sign, point and 15 decimals that makes
    // 56 characters.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(sample.Value),
                                 std::chars_format::fixed, d);
    if (r.ec != std::errc()) return std::to_string(sample.Value);
    // to_chars writes no terminating NUL, so the end of the text comes from r.ptr.
    return std::string(buf, r.ptr);
  }
  char buf[64] = {};
  // Degrees-minutes-seconds reads the value as degrees, radians as radians.
  const TAngle angle(sample.Value, unit);
  angle.ToText(buf, d, unit);
  return buf;
}

// Characters beyond the limit are still taken from the stream, so the next call starts at the next
// line. With limit 3, a line "abcd" stores "ab" and returns 2.
int ReadTextLine(std::istream& is, char* buffer, int limit, char delimiter) {
  int n = 0;
  std::istream::int_type c;
  while ((c = is.get()) != std::istream::traits_type::eof()) {
    const char ch = static_cast<char>(c);
    if (ch == delimiter) break;
    if (ch == '\r') continue;
    if (n < limit - 1) buffer[n++] = ch;
  }
  if (limit > 0) buffer[n] = '\0';
  // Reaching the end sets failbit along with eofbit. Dropping failbit keeps a last line without a
  // delimiter from looking like a failed read, while eofbit still tells the caller that the data
  // ended.
  if (is.eof()) is.clear(is.rdstate() & ~std::ios::failbit);
  return n;
}

bool ReadIntLine(std::istream& is, int& value) {
  char buf[80];
  // Looks before reading, so an empty line still counts as a line; false means nothing was left.
  // value is assigned in both cases.
  const bool had = is.peek() != std::istream::traits_type::eof();
  ReadTextLine(is, buf, sizeof buf, '\n');
  value = SpcTextToInt(buf);
  return had;
}

// ---- text forms -----------------------------------------------------------------

void WriteTimeRecord(std::ostream& os, const TMyTime&) {
  for (int i = 0; i < 6; ++i) WriteIntLine(os, 0);
}

// The six numbers are read to step past them and then dropped, so the stamp is 0 whatever the file
// holds. Reading fewer would shift every later field.
bool ReadTimeRecord(TSpcLineReader& in, TMyTime& t) {
  for (int i = 0; i < 6; ++i) in.Int(256);
  t = TMyTime();
  return in.Ok();
}

void WriteTestRecord(std::ostream& os, const TTest& t) {
  WriteTimeRecord(os, t);
  WriteFloatLine(os, t.Value);
}

bool ReadTestRecord(TSpcLineReader& in, TTest& t) {
  ReadTimeRecord(in, t);
  t.Value = in.Float(256);
  return in.Ok();
}

void WriteCountRecord(std::ostream& os, const TCount& c) {
  WriteTimeRecord(os, c);
  WriteFloatLine(os, c.Defects);
  WriteFloatLine(os, c.Inspected);
  WriteFloatLine(os, c.Ratio);
  WriteTextLine(os, c.Remark);
  WriteTextLine(os, c.Category);
}

bool ReadCountRecord(TSpcLineReader& in, TCount& c) {
  ReadTimeRecord(in, c);
  c.Defects = in.Float(256);
  c.Inspected = in.Float(256);
  c.Ratio = in.Float(256);  // as stored, not recomputed
  c.Remark = in.Text(256);
  c.Category = in.Text(256);
  return in.Ok();
}

void WriteFeatureRecord(std::ostream& os, const TFeature& f) {
  WriteTextLine(os, f.Name);
  WriteFloatLine(os, f.Nominal);
  WriteFloatLine(os, f.Upper);
  WriteFloatLine(os, f.Lower);
  WriteIntLine(os, f.Kind);
  WriteTextLine(os, f.Unit);
  WriteIntLine(os, f.Decimals);
  for (const auto& t : f.Texts) WriteTextLine(os, t);
}

bool ReadFeatureRecord(TSpcLineReader& in, TFeature& f) {
  f.Name = in.Text(256);
  f.Nominal = in.Float(256);
  f.Upper = in.Float(256);
  f.Lower = in.Float(256);
  f.Kind = in.Int(256);
  f.Unit = in.Text(256);
  f.Decimals = in.Int(256);
  for (auto& t : f.Texts) t = in.Text(256);
  return in.Ok();
}

// c.Feature is not part of the text form, so reading leaves it as it was.
void WriteConDataRecord(std::ostream& os, const TConData& c) {
  WriteIntLine(os, c.State);
  for (const auto& list : c.Lists) {
    WriteIntLine(os, list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) WriteFloatLine(os, list.At(i));
  }
}

bool ReadConDataRecord(TSpcLineReader& in, TConData& c) {
  c.State = in.Int(20);
  for (auto& list : c.Lists) {
    const int n = in.Count(20, MaxSpcFloatList, 1, "value");
    list.ReInit(std::max(n, 2), 0, 2, false);
    for (int i = 0; i < n && in.Ok(); ++i) list.Add(in.Float(20));
  }
  return in.Ok();
}

void WriteTestList(std::ostream& os, const TMapArr<TTest>& list) {
  WriteIntLine(os, list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) WriteTestRecord(os, list.At(i));
}

namespace {
// Room for n more elements, so a long list is read without regrowing.
template <class T>
void Reserve(TMapArr<T>& list, int n) {
  // Summed as long long, since the present count plus n could exceed an int.
  const long long need = static_cast<long long>(list.GetCount()) + n;
  if (need <= list.GetSize()) return;
  // ReInit drops the contents, so they are copied out first and added back.
  TMapArr<T> kept(list);
  list.ReInit(static_cast<int>(std::min<long long>(need, INT_MAX)), list.GetBase(), 0, false);
  for (int i = 0; i < kept.GetCount(); ++i) list.Add(kept.At(i));
}
}  // namespace

bool ReadTestList(TSpcLineReader& in, TMapArr<TTest>& list) {
  // Count gets the sample limit and the fewest bytes a sample takes, so that n is bounded before
  // Reserve allocates for it.
  const int n = in.Count(256, MaxSpcSamples, MinTestBytes, "sample");
  if (n > 0) Reserve(list, n);
  for (int i = 0; i < n && in.Ok(); ++i) {
    TTest t(0.0f);
    // A sample cut short is not added, but those read before it stay in the list.
    if (ReadTestRecord(in, t)) list.Add(t);
  }
  return in.Ok();
}

void WriteCountList(std::ostream& os, const TMapArr<TCount>& list) {
  WriteIntLine(os, list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) WriteCountRecord(os, list.At(i));
}

bool ReadCountList(TSpcLineReader& in, TMapArr<TCount>& list) {
  const int n = in.Count(256, MaxSpcSamples, MinCountBytes, "attribute sample");
  if (n > 0) Reserve(list, n);
  for (int i = 0; i < n && in.Ok(); ++i) {
    TCount c(TMyTime(), 0.0f, 1.0f, std::string());
    if (ReadCountRecord(in, c)) list.Add(c);
  }
  return in.Ok();
}

void WriteSpcTestRecord(std::ostream& os, const TSpcTest& t) {
  WriteTextLine(os, t.Name);
  WriteFeatureRecord(os, t.Feature);
  WriteConDataRecord(os, t.ConData);
  // The test is itself the list of its variable samples.
  WriteTestList(os, t);
  WriteCountList(os, t.Counts);
}

bool ReadSpcTestRecord(TSpcLineReader& in, TSpcTest& t) {
  t.Name = in.Text(256);
  ReadFeatureRecord(in, t.Feature);
  ReadConDataRecord(in, t.ConData);
  ReadTestList(in, t);
  ReadCountList(in, t.Counts);
  return in.Ok();
}

void WriteFeatureList(std::ostream& os, const TMapArr<TFeature>& list) {
  WriteIntLine(os, list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) WriteFeatureRecord(os, list.At(i));
}

bool ReadFeatureList(TSpcLineReader& in, TMapArr<TFeature>& list) {
  const int n = in.Count(256, MaxSpcFeatures, MinFeatureBytes, "feature");
  if (n > 0) Reserve(list, n);
  for (int i = 0; i < n && in.Ok(); ++i) {
    TFeature f;
    if (ReadFeatureRecord(in, f)) list.Add(f);
  }
  return in.Ok();
}

void WriteSpcTestList(std::ostream& os, const TMapArr<TSpcTest>& list) {
  WriteIntLine(os, list.GetCount());
  for (int i = 0; i < list.GetCount(); ++i) WriteSpcTestRecord(os, list.At(i));
}

bool ReadSpcTestList(TSpcLineReader& in, TMapArr<TSpcTest>& list) {
  const int n = in.Count(256, MaxSpcFeatures, MinSpcTestBytes, "test");
  if (n > 0) Reserve(list, n);
  for (int i = 0; i < n && in.Ok(); ++i) {
    // A new test for each pass: ReadTestList and ReadCountList append, so a reused one would carry
    // over the samples of the test before.
    TSpcTest t(std::string(), TFeature(std::string(), 1.0f, 1.5f, 0.5f, 1));
    if (ReadSpcTestRecord(in, t)) list.Add(t);
  }
  return in.Ok();
}
