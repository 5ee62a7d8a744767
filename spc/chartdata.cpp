/*
 * Computes control limits, capability figures and grades from the measured samples of one test.
 * SetData goes through BeginSetData, which binds the test, clears old results and checks the size;
 * each chart then fills SubCenters and SubSpreads in its own way. CalcLimits averages the two
 * lists, and SetFactors turns the averages into centre lines, limits and Sigma with factors picked
 * by chart type and N; the histogram calls SetFactors directly. The capability indices read those
 * results, and the grade functions look the indices up in the advice tables, which are built on
 * first use.
 */
#include "spc/chartdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/diag/diagnostics.h"
#include "platform/strings/strings.h"
#include "spc/advice.h"

namespace {

constexpr int FactorRows = 26;  // n = 0 .. 25

// The system's factor table, as its users' charts were computed with it.
// Rows n = 0 and 1 are 0; a column whose last entry is at n = 20 has -1
// from n = 21 on (no factor).
constexpr float FactorTable[FactorRows][fcColumns] = {
    // A2     D3     D4     d2     med    E2     A1     c2      A3     B3     B4     c4
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1.880f, 0, 3.267f, 1.128f, 1.880f, 2.660f, 3.760f, 0.5642f, 2.659f, 0, 3.267f, 0.798f},
    {1.023f, 0, 2.575f, 1.693f, 1.187f, 1.772f, 2.394f, 0.7236f, 1.954f, 0, 2.568f, 0.886f},
    {0.729f, 0, 2.282f, 2.059f, 0.796f, 1.457f, 1.880f, 0.7979f, 1.628f, 0, 2.266f, 0.921f},
    {0.577f, 0, 2.115f, 2.326f, 0.691f, 1.290f, 1.596f, 0.8407f, 1.427f, 0, 2.089f, 0.940f},
    {0.483f, 0, 2.004f, 2.534f, 0.549f, 1.184f, 1.410f, 0.8686f, 1.287f, 0.030f, 1.970f, 0.952f},
    {0.419f, 0.076f, 1.924f, 2.704f, 0.509f, 1.109f, 1.277f, 0.8882f, 1.182f, 0.118f, 1.882f,
     0.959f},
    {0.373f, 0.136f, 1.864f, 2.847f, 0.432f, 1.054f, 1.175f, 0.9027f, 1.099f, 0.185f, 1.815f,
     0.965f},
    {0.337f, 0.184f, 1.816f, 2.970f, 0.412f, 1.010f, 1.094f, 0.9139f, 1.032f, 0.239f, 1.761f,
     0.969f},
    {0.308f, 0.223f, 1.777f, 3.078f, 0.363f, 0.975f, 1.028f, 0.9227f, 0.975f, 0.284f, 1.716f,
     0.973f},
    {0.285f, 0.256f, 1.744f, 3.173f, 0.350f, 0.945f, 0.973f, 0.9300f, 0.927f, 0.321f, 1.679f,
     0.975f},
    {0.266f, 0.284f, 1.716f, 3.258f, 0.316f, 0.921f, 0.925f, 0.9359f, 0.886f, 0.354f, 1.645f,
     0.978f},
    {0.249f, 0.308f, 1.692f, 3.336f, 0.307f, 0.899f, 0.884f, 0.9410f, 0.850f, 0.382f, 1.618f,
     0.979f},
    {0.235f, 0.329f, 1.671f, 3.407f, 0.281f, 0.880f, 0.848f, 0.9453f, 0.817f, 0.406f, 1.594f,
     0.981f},
    {0.223f, 0.348f, 1.652f, 3.472f, 0.276f, 0.864f, 0.816f, 0.9490f, 0.789f, 0.428f, 1.572f,
     0.982f},
    {0.212f, 0.364f, 1.636f, 3.532f, 0.255f, 0.849f, 0.788f, 0.9523f, 0.763f, 0.448f, 1.552f,
     0.984f},
    {0.203f, 0.379f, 1.621f, 3.588f, 0.251f, 0.836f, 0.762f, 0.9551f, 0.739f, 0.466f, 1.534f,
     0.985f},
    {0.194f, 0.392f, 1.608f, 3.640f, 0.234f, 0.824f, 0.738f, 0.9576f, 0.718f, 0.482f, 1.518f,
     0.985f},
    {0.187f, 0.404f, 1.596f, 3.689f, 0.232f, 0.813f, 0.717f, 0.9599f, 0.698f, 0.497f, 1.503f,
     0.986f},
    {0.180f, 0.414f, 1.586f, 3.735f, 0.218f, 0.803f, 0.697f, 0.9619f, 0.680f, 0.510f, 1.490f,
     0.987f},
    {0.173f, 0.425f, 1.575f, 3.778f, -1, -1, 0.679f, 0.9638f, -1, 0.523f, 1.477f, -1},
    {0.167f, 0.434f, 1.566f, 3.819f, -1, -1, 0.662f, 0.9655f, -1, 0.534f, 1.466f, -1},
    {0.162f, 0.443f, 1.557f, 3.858f, -1, -1, 0.647f, 0.9670f, -1, 0.545f, 1.455f, -1},
    {0.157f, 0.451f, 1.548f, 3.895f, -1, -1, 0.632f, 0.9684f, -1, 0.555f, 1.445f, -1},
    {0.153f, 0.459f, 1.541f, 3.931f, -1, -1, 0.619f, 0.9696f, -1, 0.565f, 1.435f, -1},
};

// Sums in double, so a long list does not gather float rounding errors; an empty list gives 0
// instead of a division by zero.
double ListMean(const TMapArr<float>& list) {
  const int n = list.GetCount();
  if (n == 0) return 0.0;
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += list.At(i);
  return s / n;
}

// A cleared list with room for count entries, so a long test is listed
// without regrowing.
void Reserve(TMapArr<float>& list, int count) {
  list.ReInit(std::max(5, count), 0, 5, false);
}

}  // namespace

// Has to agree with the -1 cells of FactorTable: it is what keeps GetLimitFactor from handing out
// a -1 as a factor.
int FactorColumnEnd(TFactorColumn column) {
  switch (column) {
    case fcMedian:
    case fcE2:
    case fcA3:
    case fcc4:
      return 20;
    default:
      return 25;
  }
}

// On false, value is left as it was. Sizes 0 and 1 succeed with a factor of 0, so a caller that
// divides by the factor must test for that.
bool GetLimitFactor(TFactorColumn column, int n, float& value) {
  if (column < 0 || column >= fcColumns || n < 0 || n > FactorColumnEnd(column)) return false;
  value = FactorTable[n][column];
  return true;
}

// The type number is an offset into the string table, so renumbering the chart types would shift
// the titles.
std::string GetChartTitle(int type) { return LoadStr(9400 + type); }

// ------------------------------------------------------------ TControlChartData

TControlChartData::TControlChartData(int type) : Type(type) {
  // In the number charts slot 0 belongs to the centre chart and slot 1 to the spread chart;
  // SetFactors writes both by index.
  for (int i = 0; i < 2; ++i) CenterList.At(i) = UpperList.At(i) = LowerList.At(i) = 0.0f;
}

// Keeps one decimal more than the feature has: with 2 decimals, 1.23456 becomes 1.235.
float TControlChartData::Rounded(double v) const {
  if (!Rounding) return static_cast<float>(v);
  return static_cast<float>(RoundToDecimals(v, Feature.Decimals + 1));
}

// ------------------------------------------------------------- TNumberChartData

TNumberChartData::TNumberChartData(TSpcTest* test, int type) : TControlChartData(type), Test(test) {
  if (test) Feature = test->Feature;
}

// The order is fixed by SetFactors: width of the centre limits, lower and upper spread factor,
// sigma divisor. ctXS1 takes A1 and c2 because its spreads are divided by N, whereas ctXS takes A3
// and c4 for spreads divided by N - 1.
bool TNumberChartData::FactorColumns(TFactorColumn (&c)[4]) const {
  switch (Type) {
    case ctXR: c[0] = fcA2, c[1] = fcD3, c[2] = fcD4, c[3] = fcd2; return true;
    case ctXmR: c[0] = fcMedian, c[1] = fcD3, c[2] = fcD4, c[3] = fcd2; return true;
    case ctXRm:
    case ctCapbility: c[0] = fcE2, c[1] = fcD3, c[2] = fcD4, c[3] = fcd2; return true;
    case ctXS:
    case ctStraight: c[0] = fcA3, c[1] = fcB3, c[2] = fcB4, c[3] = fcc4; return true;
    case ctXS1: c[0] = fcA1, c[1] = fcB3, c[2] = fcB4, c[3] = fcc2; return true;
    default: return false;
  }
}

// An empty text means the size is accepted; BeginSetData goes by that and not by a flag.
std::string TNumberChartData::SampleNoError(int n) {
  const int high = GetMaxSampleNo();
  if (n >= 2 && n <= high) return std::string();
  char buf[160];
  std::snprintf(buf, sizeof buf, "Subgroup size %d is outside 2 .. %d for this chart.", n, high);
  return buf;
}

// The common start of each SetData. False means there is nothing to chart, either without a test
// or with a refused size; only the second leaves a text in LastError. N changes only once the size
// is accepted.
bool TNumberChartData::BeginSetData(int n, TSpcTest* test) {
  if (test) Test = test;
  SubCenters.Clear();
  SubSpreads.Clear();
  LastError.clear();
  if (!Test) return false;
  // Dropped before the size check, so after a refused size the grades show "--" and not the result
  // of an earlier calculation.
  HasLimits = false;
  Sigma = 0.0f;
  Feature = Test->Feature;
  // The statistics are the test's own, whether or not it can be charted;
  // an empty test starts them afresh for AddSample.
  if (Test->GetCount() > 0) {
    CalcStatistics();
  } else {
    // Extremes beyond real values, so the first sample added replaces both.
    Max = -1e20f;
    Min = 1e20f;
    Mean = Sum = 0.0f;
    SumD = 0.0;
  }
  StdDev = static_cast<float>(Test->GetStdDev());
  const std::string why = SampleNoError(n);
  if (!why.empty()) {
    LastError = why;
    DiagWrite(GetTitle() + ": " + why);
    return false;
  }
  N = n;
  return true;
}

// Cuts the samples into consecutive subgroups of N, with the mean as centre and the range as
// spread. With an empty test N is already set when this returns, so AddSample can build the chart
// from the first sample on.
void TNumberChartData::SetData(int n, TSpcTest* test) {
  if (!BeginSetData(n, test) || Test->GetCount() == 0) return;
  const int count = Test->GetCount();
  Reserve(SubCenters, count / N);
  Reserve(SubSpreads, count / N);
  double sum = 0.0;
  float high = -1e20f, low = 1e20f;
  int taken = 0;
  for (int i = 0; i < count; ++i) {
    const float v = Test->At(i).Value;
    sum += v;
    high = std::max(high, v);
    low = std::min(low, v);
    // Only full subgroups are listed: 11 samples with N = 5 give two, and the last sample waits.
    // It still counts in the overall statistics.
    if (++taken == N) {
      SubCenters.Add(Rounded(sum / N));
      SubSpreads.Add(high - low);
      sum = 0.0;
      high = -1e20f;
      low = 1e20f;
      taken = 0;
    }
  }
  CalcLimits();
  CalcStatistics();
}

// Updates the overall statistics with each sample but the limits only when a subgroup fills up.
// SumD carries the running total in double; Sum is just its float copy.
void TNumberChartData::AddSample(const TTest& sample) {
  if (!Test) return;
  Test->Add(sample);
  const int count = Test->GetCount();
  Max = std::max(Max, sample.Value);
  Min = std::min(Min, sample.Value);
  SumD += sample.Value;
  Sum = static_cast<float>(SumD);
  Mean = Rounded(SumD / count);
  // The subgroups are counted from the first sample, so one is complete exactly when the count is
  // a multiple of N. The test for N < 1 also keeps the remainder from dividing by zero.
  if (N < 1 || count % N != 0) return;
  double sum = 0.0;
  float high = -1e20f, low = 1e20f;
  for (int i = count - N; i < count; ++i) {
    const float v = Test->At(i).Value;
    sum += v;
    high = std::max(high, v);
    low = std::min(low, v);
  }
  SubCenters.Add(Rounded(sum / N));
  SubSpreads.Add(high - low);
  CalcLimits();
}

// Without a full subgroup nothing is set and HasLimits stays as it was. The averages are rounded
// before the limits are derived from them, so the limits follow from the centre values shown.
void TNumberChartData::CalcLimits() {
  if (SubCenters.GetCount() == 0 || SubSpreads.GetCount() == 0) return;
  SetFactors(Rounded(ListMean(SubCenters)), Rounded(ListMean(SubSpreads)));
  if (Test) StdDev = static_cast<float>(Test->GetStdDev());
}

void TNumberChartData::SetFactors(float x, float r) {
  TFactorColumn c[4];
  if (FactorColumns(c)) {
    float f[4] = {0, 0, 0, 0};
    bool all = true;
    for (int i = 0; i < 4; ++i) all = GetLimitFactor(c[i], N, f[i]) && all;
    if (all) {
      MinusA = -f[0];
      A = f[0];
      LowSpread = f[1];
      HighSpread = f[2];
      SigmaDivisor = f[3];
    } else {
      // A size the table does not cover has no factors (callers refuse
      // such sizes; this keeps a stray call from using the last ones).
      MinusA = A = LowSpread = HighSpread = SigmaDivisor = 0.0f;
    }
  }
  // Set even when the factors are 0, since a histogram outside the factor table still has a centre
  // line.
  HasLimits = true;
  CenterList.At(0) = x;
  CenterList.At(1) = r;
  LowerList.At(0) = x + MinusA * r;
  LowerList.At(1) = LowSpread * r;
  UpperList.At(0) = x + A * r;
  UpperList.At(1) = HighSpread * r;
  Sigma = SigmaDivisor != 0.0f ? Rounded(static_cast<double>(r / SigmaDivisor)) : 0.0f;
}

// Takes the figures from the whole test, including samples outside a full subgroup. SumD is set
// along with Sum because AddSample goes on adding to it.
void TNumberChartData::CalcStatistics() {
  if (!Test) return;
  Max = Test->GetMax();
  Min = Test->GetMin();
  Mean = static_cast<float>(Test->GetMean());
  SumD = Test->GetSum();
  Sum = static_cast<float>(SumD);
}

// Returns the old width so that a caller can put it back. The value is not checked here; Width
// turns anything below 1 into 6.
int TNumberChartData::SetSigmaWidth(int k) {
  const int old = SigmaWidth;
  SigmaWidth = k;
  return old;
}

int TNumberChartData::Width() {
  if (SigmaWidth < 1) SigmaWidth = 6;
  return SigmaWidth;
}

// Height of the normal curve with the test's Mean and StdDev, for instance about 0.399 at the mean
// when StdDev is 1. With almost no spread the curve has no finite height to draw, so the result is
// 0.
float TNumberChartData::Density(float x) {
  const double s = StdDev;
  if (std::fabs(s) <= 1e-5) return 0.0f;
  const double z = (x - Mean) / s;
  const double e = -0.5 * z * z;
  const double k = 1.0 / (s * std::sqrt(2.0 * M_PI));
  return static_cast<float>(std::fabs(e) <= 1e-5 ? k : std::exp(e) * k);
}

// ------------------------------------------------------------------ capability

float TNumberChartData::GetTolerance() {
  if (!Test) return 0.0f;
  return Test->Feature.Upper - Test->Feature.Lower;
}

// Offset of the centre from the nominal as a share of half the tolerance. For limits 9.7 and 10.3,
// nominal 10 and centre 10.06 it is 0.06 * 2 / 0.6 = 0.2. The sign tells the side: negative is
// below the nominal.
float TNumberChartData::GetCa() {
  if (!Charted()) return 0.0f;
  const double t = GetTolerance();
  if (std::fabs(t) <= 1e-5) return 0.0f;
  return static_cast<float>((CenterList.At(0) - Test->Feature.Nominal) * 2.0 / t);
}

// Distance from the centre to the upper limit in sigmas, negative when the centre lies above that
// limit. GetZl is its counterpart for the lower limit.
float TNumberChartData::GetZu() {
  if (!Charted()) return 0.0f;
  const double s = GetSigma();
  if (std::fabs(s) < 1e-10) return 0.0f;
  return static_cast<float>((Test->Feature.Upper - CenterList.At(0)) / s);
}

float TNumberChartData::GetZl() {
  if (!Charted()) return 0.0f;
  const double s = GetSigma();
  if (std::fabs(s) < 1e-10) return 0.0f;
  return static_cast<float>((CenterList.At(0) - Test->Feature.Lower) / s);
}

// k / 2 taken as a real number: an odd sigma width halves exactly.
float TNumberChartData::GetCpu() { return static_cast<float>(GetZu() / (Width() / 2.0)); }
float TNumberChartData::GetCpl() { return static_cast<float>(GetZl() / (Width() / 2.0)); }

// Tolerance over k sigmas: 0.6 with sigma 0.05 and k = 6 gives 2. The caller must have made sure
// that there is a test and a centre line. A sigma of about 0 gives 0, not infinity.
float TNumberChartData::CpOf(double sigma) {
  const TFeature& f = Test->Feature;
  const double k = Width();
  if (std::fabs(sigma) < 1e-10) return 0.0f;
  const double x = CenterList.At(0);
  // One-sided tolerances: only the side with a limit counts.
  if (std::fabs(f.Upper - f.Nominal) < 1e-10) return static_cast<float>((x - f.Lower) / sigma / (k / 2));
  // The nominal sits on the lower limit, so only the distance to the upper one is measured: upper
  // 10.3, centre 10.1, sigma 0.05 and k = 6 give 0.2 / 0.05 / 3, about 1.33.
  if (std::fabs(f.Nominal - f.Lower) < 1e-10) return static_cast<float>((f.Upper - x) / sigma / (k / 2));
  return static_cast<float>(GetTolerance() / (sigma * k));
}

float TNumberChartData::GetCp() {
  if (!Charted()) return 0.0f;
  return CpOf(GetSigma());
}

// The nearer limit decides. With limits 9.7 and 10.3, centre 10.06, sigma 0.05 and width 6 the
// sides give 2.4 and 1.6, so the result is 1.6; it turns negative once the centre leaves the
// tolerance.
float TNumberChartData::GetCpk() {
  if (!Charted()) return 0.0f;
  if (std::fabs(GetSigma()) < 1e-10) return 0.0f;
  return std::min(GetCpl(), GetCpu());
}

float TNumberChartData::GetPp() {
  if (!Charted()) return 0.0f;
  return CpOf(GetPpSigma());
}

// Like GetCpk, but with the standard deviation of the whole test in place of the sigma estimated
// from the subgroup spreads. The factor 2 turns the full width k into the half width on each side.
float TNumberChartData::GetPpk() {
  if (!Charted()) return 0.0f;
  const double s = Test->GetStdDev();
  const double sk = s * Width();
  if (std::fabs(sk) < 1e-10) return 0.0f;
  const double x = CenterList.At(0);
  const TFeature& f = Test->Feature;
  return static_cast<float>(std::min((x - f.Lower) / sk * 2.0, (f.Upper - x) / sk * 2.0));
}

// ------------------------------------------------------------ grades and advice

namespace {
// The member pointer selects one table, but a missing one makes Reload build all four. The result
// is good only until the next Reload or reset, so callers use it at once and do not keep it.
TValTab* Table(std::unique_ptr<TValTab> THlpExpert::*which) {
  THlpExpert& e = HlpExpert();
  if (!(e.*which)) e.Reload();
  return (e.*which).get();
}
}  // namespace

std::string TNumberChartData::GetCaGrade() {
  if (!Test) return "0";
  if (!HasLimits) return "--";
  // Ca is signed while the built-in A+ range covers everything up to 0, so without the absolute
  // value each centre below the nominal would be graded A+.
  return Table(&THlpExpert::Ca)->Lookup(std::fabs(GetCa())).Id;
}
std::string TNumberChartData::GetCaAdvice() {
  if (!Test) return "0";
  if (!HasLimits) return std::string();
  return Table(&THlpExpert::Ca)->Lookup(std::fabs(GetCa())).Message;
}
std::string TNumberChartData::GetCpGrade() {
  if (!Test) return "0";
  if (!HasLimits) return "--";
  return Table(&THlpExpert::Cp)->Lookup(GetCp()).Id;
}
std::string TNumberChartData::GetCpAdvice() {
  if (!Test) return "0";
  if (!HasLimits) return std::string();
  return Table(&THlpExpert::Cp)->Lookup(GetCp()).Message;
}
std::string TNumberChartData::GetCpPGrade() {
  if (!Test) return "0";
  if (!HasLimits) return "--";
  // Looks up the same GetCp value as the Cp grade, in finer steps: with the built-in tables 1.4 is
  // A there and 10 here.
  return Table(&THlpExpert::CpP)->Lookup(GetCp()).Id;
}
std::string TNumberChartData::GetCpPAdvice() {
  if (!Test) return "0";
  if (!HasLimits) return std::string();
  return Table(&THlpExpert::CpP)->Lookup(GetCp()).Message;
}
// The titles need neither a test nor limits, but asking for one may load the tables.
std::string TNumberChartData::GetCaTitle() { return Table(&THlpExpert::Ca)->Title; }
std::string TNumberChartData::GetCpTitle() { return Table(&THlpExpert::Cp)->Title; }
std::string TNumberChartData::GetCpPTitle() { return Table(&THlpExpert::CpP)->Title; }

// ------------------------------------------------------------------- the leaves

void TXmRChartData::SetData(int n, TSpcTest* test) {
  // Needs more samples than one subgroup holds: with N = 5 at least 6. Otherwise HasLimits stays
  // false. This also covers the empty test.
  if (!BeginSetData(n, test) || N >= Test->GetCount()) return;
  const int count = Test->GetCount();
  Reserve(SubCenters, count / N);
  Reserve(SubSpreads, count / N);
  std::vector<float> run;
  run.reserve(static_cast<size_t>(N));
  for (int i = 0; i < count; ++i) {
    run.push_back(Test->At(i).Value);
    if (static_cast<int>(run.size()) < N) continue;
    std::sort(run.begin(), run.end());
    const size_t m = run.size() / 2;
    // An odd run has a middle value, taken as it is; an even one averages the middle two, so 3, 1,
    // 2, 5 gives 2.5. The sort above is needed for this and for the range on the next line.
    SubCenters.Add(N % 2 ? run[m] : Rounded((static_cast<double>(run[m - 1]) + run[m]) / 2));
    SubSpreads.Add(run.back() - run.front());
    run.clear();
  }
  CalcLimits();
  CalcStatistics();
}

// Each sample is its own centre, and the spreads are ranges over overlapping windows of N samples.
// 5, 7, 4 with N = 2 gives the ranges 2 and 3, so SubSpreads is N - 1 entries shorter than
// SubCenters.
void TXRmChartData::SetData(int n, TSpcTest* test) {
  if (!BeginSetData(n, test) || N >= Test->GetCount()) return;
  const int count = Test->GetCount();
  Reserve(SubCenters, count);
  Reserve(SubSpreads, count - N + 1);
  for (int i = 0; i < count; ++i) SubCenters.Add(Test->At(i).Value);
  for (int i = 0; i + N <= count; ++i) {
    double high = -1e20, low = 1e20;
    for (int j = i; j < i + N; ++j) {
      high = std::max(high, static_cast<double>(Test->At(j).Value));
      low = std::min(low, static_cast<double>(Test->At(j).Value));
    }
    SubSpreads.Add(static_cast<float>(high - low));
  }
  CalcLimits();
  CalcStatistics();
}

void TXSChartData::SetData(int n, TSpcTest* test) {
  if (!BeginSetData(n, test) || N >= Test->GetCount()) return;
  const int count = Test->GetCount();
  Reserve(SubCenters, count / N);
  Reserve(SubSpreads, count / N);
  double total = 0.0;
  Max = -1e20f;
  Min = 1e20f;
  for (int i = 0; i < count; ++i) {
    const float v = Test->At(i).Value;
    total += v;
    Max = std::max(Max, v);
    Min = std::min(Min, v);
  }
  const bool population = Type == ctXS1;
  // Steps by whole subgroups; samples left over at the end count only in the totals above.
  for (int start = 0; start + N <= count; start += N) {
    double sum = 0.0;
    for (int i = start; i < start + N; ++i) sum += Test->At(i).Value;
    const double m = sum / N;
    double ss = 0.0;
    for (int i = start; i < start + N; ++i) {
      const double d = Test->At(i).Value - m;
      ss += d * d;
    }
    double s = 0.0;
    // A sum of squares this small is taken as rounding noise and gives 0. For 2, 4, 6 the sum is
    // 8, so s is 2 when divided by N - 1 and about 1.63 when divided by N.
    if (N >= 2 && ss > 1e-10) s = std::sqrt(ss / (population ? N : N - 1));
    SubCenters.Add(Rounded(m));
    SubSpreads.Add(Rounded(s));
  }
  SumD = total;
  Sum = static_cast<float>(total);
  // CalcStatistics is not called after this, as it would replace the rounded mean with the
  // unrounded one.
  Mean = Rounded(total / count);
  CalcLimits();
}

// Here n is a number of classes, and 0 is allowed: SetData then picks the number itself.
std::string TStraightChartData::SampleNoError(int n) {
  if (n >= 0) return std::string();
  char buf[120];
  std::snprintf(buf, sizeof buf, "A histogram of %d classes cannot be made.", n);
  return buf;
}

// Builds a histogram and reuses the subgroup lists for it: SubCenters receives the class edges,
// SubSpreads the number of samples in each class. CalcLimits is not used, since averages of edges
// and counts would mean nothing as a centre and a spread.
void TStraightChartData::SetData(int n, TSpcTest* test) {
  if (!BeginSetData(n, test)) return;
  StdDev = static_cast<float>(Test->GetStdDev());
  const int count = Test->GetCount();
  if (n >= count || count <= 2) return;
  ValueCount = count;
  // Without a given number the square root of the count is used, rounded to the nearest whole: 30
  // samples give 5 classes, 31 give 6.
  const int s = n != 0 ? n : static_cast<int>(std::trunc(std::sqrt(static_cast<double>(count)) + 0.5));
  N = s;
  double sum = 0.0;
  float high = -1e20f, low = 1e20f;
  for (int i = 0; i < count; ++i) {
    const float v = Test->At(i).Value;
    sum += v;
    high = std::max(high, v);
    low = std::min(low, v);
  }
  Max = high;
  Min = low;
  SumD = sum;
  Sum = static_cast<float>(sum);
  Mean = Rounded(sum / count);
  const double r = static_cast<double>(high) - low;
  // With all values equal there is no width to divide, so no classes or limits are made, but the
  // statistics above stand.
  if (r <= 1e-15) return;
  double w = r / s;
  // The width is rounded to a multiple of 1e-6, so the classes together can be a little wider or
  // narrower than the range; excess holds that difference.
  w = 1e-6 * std::trunc(w / 1e-6 + 0.5);
  ClassWidth = static_cast<float>(w);
  const double excess = s * w + low - high;
  std::vector<double> edges(static_cast<size_t>(s) + 1);
  // Starting half a step below the minimum keeps values that lie whole 1e-6 steps above it between
  // two edges. When the excess is more than half a class, it is shared between both ends.
  edges[0] = w / 2 >= excess ? low - 0.5e-6 : low - excess / 2 - 0.5e-6;
  for (int i = 1; i <= s; ++i) edges[static_cast<size_t>(i)] = edges[0] + i * w;
  // Range 1 in 3 classes gives a width of 0.333333, which leaves the top edge 1.5e-6 short of the
  // maximum; raising it keeps the maximum in the last class.
  if (edges[static_cast<size_t>(s)] < high) edges[static_cast<size_t>(s)] = high;
  std::vector<int> counts(static_cast<size_t>(s), 0);
  for (int k = 0; k < count; ++k) {
    const double v = Test->At(k).Value;
    // Edges rise, so the first class whose top edge holds v is found by a
    // binary search; the top edge holds the maximum, so one always is.
    auto it = std::lower_bound(edges.begin() + 1, edges.end(), v);
    if (it == edges.end()) --it;
    // A hit on edges[2] means class 1, as class i lies between edges[i] and edges[i + 1]. A value
    // equal to an edge goes to the class below it.
    ++counts[static_cast<size_t>(it - edges.begin() - 1)];
  }
  Reserve(SubCenters, s + 1);
  Reserve(SubSpreads, s);
  for (double e : edges) SubCenters.Add(static_cast<float>(e));
  for (int c : counts) SubSpreads.Add(static_cast<float>(c));

  // The centre line is the nominal and sigma = T / k: R = T / k * c4(s).
  // Beyond the factor table (more than 20 classes) there is no c4; the
  // classes stand, the spread entry is T / k itself and the limits have no
  // width.
  const double tk = static_cast<double>(GetTolerance()) / Width();
  float c4 = 0.0f;
  // One class finds a c4 of 0, hence the second test. SetFactors divides the spread by c4 again,
  // so Sigma comes out as T / k: 0.6 / 6 with 10 classes gives a spread of 0.0973 and a Sigma of
  // 0.1.
  if (GetLimitFactor(fcc4, s, c4) && c4 > 0.0f) {
    SetFactors(Feature.Nominal, static_cast<float>(tk * c4));
  } else {
    SetFactors(Feature.Nominal, static_cast<float>(tk));
    // Has to come after SetFactors, which has just set Sigma to 0 for want of a divisor.
    Sigma = Rounded(tk);
  }
}
