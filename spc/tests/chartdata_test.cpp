// Chart data: the factor table, the subgroup rules of each variables kind,
// the capability values and the attributes charts, on small exact sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diag/diagnostics.h"
#include "platform/strings/strings.h"
#include "spc/attrchart.h"
#include "spc/chartdata.h"
#include "spc/tests/spc_fixture.h"

namespace {

// The factor table as the system's users have it, one row per n, columns
// A2 D3 D4 d2 median E2 A1 c2 A3 B3 B4 c4; "-" where a column has no entry.
const char* const kFactorRows = R"(
2 1.880 0 3.267 1.128 1.880 2.660 3.760 0.5642 2.659 0 3.267 0.798
3 1.023 0 2.575 1.693 1.187 1.772 2.394 0.7236 1.954 0 2.568 0.886
4 0.729 0 2.282 2.059 0.796 1.457 1.880 0.7979 1.628 0 2.266 0.921
5 0.577 0 2.115 2.326 0.691 1.290 1.596 0.8407 1.427 0 2.089 0.940
6 0.483 0 2.004 2.534 0.549 1.184 1.410 0.8686 1.287 0.030 1.970 0.952
7 0.419 0.076 1.924 2.704 0.509 1.109 1.277 0.8882 1.182 0.118 1.882 0.959
8 0.373 0.136 1.864 2.847 0.432 1.054 1.175 0.9027 1.099 0.185 1.815 0.965
9 0.337 0.184 1.816 2.970 0.412 1.010 1.094 0.9139 1.032 0.239 1.761 0.969
10 0.308 0.223 1.777 3.078 0.363 0.975 1.028 0.9227 0.975 0.284 1.716 0.973
11 0.285 0.256 1.744 3.173 0.350 0.945 0.973 0.9300 0.927 0.321 1.679 0.975
12 0.266 0.284 1.716 3.258 0.316 0.921 0.925 0.9359 0.886 0.354 1.645 0.978
13 0.249 0.308 1.692 3.336 0.307 0.899 0.884 0.9410 0.850 0.382 1.618 0.979
14 0.235 0.329 1.671 3.407 0.281 0.880 0.848 0.9453 0.817 0.406 1.594 0.981
15 0.223 0.348 1.652 3.472 0.276 0.864 0.816 0.9490 0.789 0.428 1.572 0.982
16 0.212 0.364 1.636 3.532 0.255 0.849 0.788 0.9523 0.763 0.448 1.552 0.984
17 0.203 0.379 1.621 3.588 0.251 0.836 0.762 0.9551 0.739 0.466 1.534 0.985
18 0.194 0.392 1.608 3.640 0.234 0.824 0.738 0.9576 0.718 0.482 1.518 0.985
19 0.187 0.404 1.596 3.689 0.232 0.813 0.717 0.9599 0.698 0.497 1.503 0.986
20 0.180 0.414 1.586 3.735 0.218 0.803 0.697 0.9619 0.680 0.510 1.490 0.987
21 0.173 0.425 1.575 3.778 - - 0.679 0.9638 - 0.523 1.477 -
22 0.167 0.434 1.566 3.819 - - 0.662 0.9655 - 0.534 1.466 -
23 0.162 0.443 1.557 3.858 - - 0.647 0.9670 - 0.545 1.455 -
24 0.157 0.451 1.548 3.895 - - 0.632 0.9684 - 0.555 1.445 -
25 0.153 0.459 1.541 3.931 - - 0.619 0.9696 - 0.565 1.435 -
)";


}  // namespace

// Reads the text table cell by cell and asks GetLimitFactor for the same column and n, so the
// columns of the text must stand in the order of TFactorColumn. The raw string starts with a line
// break, which gives an empty first line that has to be skipped.
TEST(SpcFactorTable, EqualsTheSystemsTable) {
  std::istringstream is(kFactorRows);
  int rows = 0;
  std::string line;
  while (std::getline(is, line)) {
    if (line.empty()) continue;
    std::istringstream ls(line);
    int n;
    ls >> n;
    ++rows;
    for (int col = 0; col < fcColumns; ++col) {
      std::string cell;
      ls >> cell;
      SCOPED_TRACE("n " + std::to_string(n) + " column " + std::to_string(col));
      // A marker that no cell of the table holds, so a refused call can be shown to leave the
      // output argument alone.
      float got = -7.0f;
      if (cell == "-") {
        EXPECT_FALSE(GetLimitFactor(TFactorColumn(col), n, got));
        EXPECT_EQ(got, -7.0f);  // untouched
        // The dashes stand in the rows 21 to 25 only, so the end of such a column is its last
        // valid n, 20, and not one past it.
        EXPECT_EQ(FactorColumnEnd(TFactorColumn(col)), 20);
      } else {
        ASSERT_TRUE(GetLimitFactor(TFactorColumn(col), n, got));
        // Exact equality holds because both sides are the float nearest to the same decimal text.
        EXPECT_EQ(got, std::strtof(cell.c_str(), nullptr));
      }
    }
  }
  // n from 2 to 25 makes 24 rows. Without this count, a text that yields no rows would pass with
  // nothing compared.
  EXPECT_EQ(rows, 24);
  for (int col = 0; col < fcColumns; ++col) {
    float v = -1;
    // Sizes 0 and 1 lie inside the table and succeed with a factor of 0. A true result therefore
    // does not mean that n is usable as a subgroup size; SetData has to refuse these sizes itself.
    for (int n : {0, 1}) {
      ASSERT_TRUE(GetLimitFactor(TFactorColumn(col), n, v));
      EXPECT_EQ(v, 0.0f);
    }
    // Never read past the table.
    for (int n : {-1, 26, 1000000}) EXPECT_FALSE(GetLimitFactor(TFactorColumn(col), n, v));
  }
  float v = 0;
  // fcColumns is the number of columns, so taken as a column it is one past the last.
  EXPECT_FALSE(GetLimitFactor(fcColumns, 5, v));
}

TEST(SpcChartData, TitlesFromTheStringTable) {
  TXRChartData xr;
  EXPECT_EQ(xr.GetTitle(), "平均值與全距(X-R)管制圖");
  TPoLaChartData pareto;
  EXPECT_EQ(pareto.GetTitle(), "柏拉圖");
  // The loop runs over the chart types as integers: ctXR to ctPoLa must stay consecutive, and
  // their titles must keep the same order in the string table, each at 9400 plus its type.
  for (int type = ctXR; type <= ctPoLa; ++type) EXPECT_EQ(GetChartTitle(type), LoadStr(9400 + type));
}

TEST(SpcChartData, AverageAndRangeOfOneSubgroup) {
  // The last three arguments are the nominal, upper and lower tolerance values. Five values with n
  // = 5 fill exactly one subgroup, with mean 3 and range 5 - 1 = 4.
  TSpcTest t = MakeTest("T", {1, 2, 3, 4, 5}, 3, 6, 0);
  TXRChartData d;
  d.SetData(5, &t);
  ASSERT_EQ(d.SubCenters.GetCount(), 1);
  // In the centre and limit lists, index 0 belongs to the averages and index 1 to the spreads.
  // Here the average has the limits 0.692 and 5.308, the range 0 and 8.46.
  EXPECT_FLOAT_EQ(d.CenterList.At(0), 3);
  EXPECT_FLOAT_EQ(d.CenterList.At(1), 4);
  EXPECT_FLOAT_EQ(d.LowerList.At(0), 3 - 0.577f * 4);
  EXPECT_FLOAT_EQ(d.UpperList.At(0), 3 + 0.577f * 4);
  EXPECT_FLOAT_EQ(d.LowerList.At(1), 0);
  EXPECT_FLOAT_EQ(d.UpperList.At(1), 2.115f * 4);
  EXPECT_FLOAT_EQ(d.GetSigma(), 1.7197f);  // 4 / 2.326 to 4 decimals
  EXPECT_TRUE(d.LastError.empty());
}

TEST(SpcChartData, SubgroupRulesOfEachKind) {
  // Eleven values, n = 5: two subgroups; the eleventh counts only in the statistics.
  TSpcTest eleven = MakeTest("T", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  TXRChartData xr;
  xr.SetData(5, &eleven);
  EXPECT_EQ(xr.SubCenters.GetCount(), 2);
  // The second subgroup is 6 to 10, with mean 8. Max and Sum below also take in the leftover 11: 1
  // + 2 + ... + 11 = 66.
  EXPECT_FLOAT_EQ(xr.SubCenters.At(1), 8);
  EXPECT_FLOAT_EQ(xr.Max, 11);
  EXPECT_FLOAT_EQ(xr.Sum, 66);

  // With n = 3 the subgroups are 5 1 3 and 2 8 4, and the last two values are left over. With n =
  // 4 they are 5 1 3 2 and 8 4 9 9, whose middle pairs 2, 3 and 8, 9 give 2.5 and 8.5.
  TSpcTest med = MakeTest("T", {5, 1, 3, 2, 8, 4, 9, 9});
  TXmRChartData xm;
  xm.SetData(3, &med);
  ASSERT_EQ(xm.SubCenters.GetCount(), 2);
  EXPECT_FLOAT_EQ(xm.SubCenters.At(0), 3);  // median of 5, 1, 3
  EXPECT_FLOAT_EQ(xm.SubSpreads.At(0), 4);
  EXPECT_FLOAT_EQ(xm.SubCenters.At(1), 4);
  xm.SetData(4, &med);  // even n: mean of the middle two
  EXPECT_FLOAT_EQ(xm.SubCenters.At(0), 2.5f);
  EXPECT_FLOAT_EQ(xm.SubCenters.At(1), 8.5f);

  // This kind plots single values, so SubCenters has one entry per value. The spreads are ranges
  // of a window of n values that moves on by one, which gives count - n + 1 of them: 9 for n = 2
  // and 8 for n = 3. The first is 3 - 1 = 2, the last 9 - 2 = 7.
  TSpcTest ten = MakeTest("T", {1, 3, 2, 5, 4, 4, 6, 1, 2, 9});
  TXRmChartData xrm;
  xrm.SetData(2, &ten);
  EXPECT_EQ(xrm.SubCenters.GetCount(), 10);
  ASSERT_EQ(xrm.SubSpreads.GetCount(), 9);
  EXPECT_FLOAT_EQ(xrm.SubSpreads.At(0), 2);
  EXPECT_FLOAT_EQ(xrm.SubSpreads.At(8), 7);
  xrm.SetData(3, &ten);
  EXPECT_EQ(xrm.SubSpreads.GetCount(), 8);

  // Subgroup 2 2 2 must give a deviation of exactly 0. Subgroup 1 2 3 has a square sum of 2:
  // TXSChartData divides it by n - 1 and gets 1, TXS1ChartData divides by n and gets the root of
  // 2/3.
  TSpcTest same = MakeTest("T", {2, 2, 2, 1, 2, 3});
  TXSChartData xs;
  xs.SetData(3, &same);
  ASSERT_EQ(xs.SubSpreads.GetCount(), 2);
  EXPECT_EQ(xs.SubSpreads.At(0), 0.0f);
  EXPECT_FLOAT_EQ(xs.SubSpreads.At(1), 1);
  TXS1ChartData xs1;
  xs1.SetData(3, &same);
  EXPECT_FLOAT_EQ(xs1.SubSpreads.At(1), 0.8165f);  // sqrt(2/3), to 4 decimals

  // Sizes not smaller than the number of values give no subgroups.
  for (TNumberChartData* d : std::vector<TNumberChartData*>{&xm, &xrm, &xs}) {
    // Eight values with n = 8 would fill one subgroup, which TXRChartData accepts in the same
    // position, but these kinds need more values than n. All three objects still hold subgroups
    // from the calls above, so the zero count also shows that old ones are removed.
    d->SetData(8, &med);
    EXPECT_EQ(d->SubCenters.GetCount(), 0) << d->GetTitle();
  }
}

TEST(SpcChartData, SizesBeyondTheTableAreRefused) {
  TSpcTest t = MakeTest("T", std::vector<float>(100, 1.0f));
  // The values repeat every seven samples between 10.00 and 10.06. A window of 20 or 25 values
  // thus has a range of about 0.06, and the limits kept after a refusal can be told from zeros.
  for (int i = 0; i < 100; ++i) t.At(i).Value = 10 + 0.01f * (i % 7);
  struct {
    TNumberChartData* data;
    int refused, accepted;
  } cases[] = {
      {new TXRChartData, 26, 25},      {new TXmRChartData, 21, 20}, {new TXRmChartData, 21, 20},
      {new TXSChartData, 21, 20},      {new TXS1ChartData, 21, 20}, {new TCapbilityChartData, 21, 20},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.data->GetTitle());
    // The accepted size goes first, so that each refused call finds subgroups to drop and limits
    // to keep.
    c.data->SetData(c.accepted, &t);
    EXPECT_TRUE(c.data->LastError.empty());
    EXPECT_GT(c.data->SubCenters.GetCount(), 0);
    EXPECT_EQ(c.data->GetMaxSampleNo(), c.accepted);
    const float centre = c.data->CenterList.At(0), upper = c.data->UpperList.At(1);
    for (int n : {c.refused, 1, 0, -3}) {
      // A new capture for each size, so the count of one line below applies to this call alone.
      TDiagCapture diag;
      c.data->SetData(n, &t);
      EXPECT_NE(c.data->LastError.find(std::to_string(n)), std::string::npos) << c.data->LastError;
      EXPECT_EQ(diag.Lines().size(), 1u);
      // After a refusal the object is mixed: the subgroups are gone, while N and the limits still
      // describe the last accepted call. Code that uses the limits has to look at LastError first.
      EXPECT_EQ(c.data->SubCenters.GetCount(), 0);
      EXPECT_EQ(c.data->CenterList.At(0), centre);  // the limits stay as they were
      EXPECT_EQ(c.data->UpperList.At(1), upper);
      EXPECT_EQ(c.data->N, c.accepted);
    }
    // The table owns its objects through plain pointers. The loop uses only EXPECT checks, because
    // a failed ASSERT would return before this delete.
    delete c.data;
  }
}

TEST(SpcChartData, WithoutATestNothingChanges) {
  TXRChartData xr;
  // A null test is a quiet no-op: the indices stay 0 and the grade and advice texts are "0", so a
  // display can call them before a test is chosen.
  xr.SetData(5, nullptr);
  EXPECT_EQ(xr.CenterList.At(0), 0.0f);
  EXPECT_EQ(xr.GetCp(), 0.0f);
  EXPECT_EQ(xr.GetPpk(), 0.0f);
  EXPECT_EQ(xr.GetCaGrade(), "0");
  EXPECT_EQ(xr.GetCpPAdvice(), "0");
  xr.AddSample(TTest(3));  // no test: nothing
  EXPECT_EQ(xr.Sum, 0.0f);
}

TEST(SpcChartData, AddSampleCompletesSubgroups) {
  TSpcTest t = MakeTest("T", {});
  TXRChartData xr;
  // An empty test is enough to attach. The chart data keeps the pointer and AddSample writes
  // through it, so the test must outlive its use by the chart data.
  xr.SetData(3, &t);
  for (float v : {1.0f, 2.0f, 3.0f, 4.0f, 6.0f}) xr.AddSample(TTest(v));
  EXPECT_EQ(t.GetCount(), 5);
  // The values 4 and 6 are stored in the test but wait for a third one. The 8 then completes a
  // subgroup with mean 6 and range 4, and the centres become (2 + 6) / 2 = 4 and (2 + 4) / 2 = 3.
  EXPECT_EQ(xr.SubCenters.GetCount(), 1);
  xr.AddSample(TTest(8));
  ASSERT_EQ(xr.SubCenters.GetCount(), 2);
  EXPECT_FLOAT_EQ(xr.SubCenters.At(1), 6);
  EXPECT_FLOAT_EQ(xr.SubSpreads.At(1), 4);
  EXPECT_FLOAT_EQ(xr.CenterList.At(0), 4);
  EXPECT_FLOAT_EQ(xr.CenterList.At(1), 3);
  EXPECT_FLOAT_EQ(xr.Mean, 4);
  EXPECT_FLOAT_EQ(xr.Max, 8);
}

TEST(SpcCapability, OneSidedTolerancesAndTheOverallDeviation) {
  // Means 10.0 and 10.2 of subgroups with ranges 0.2: within-subgroup sigma
  // is small, the overall deviation larger.
  const std::vector<float> v = {9.9f, 10.1f, 10.0f, 10.1f, 10.3f, 10.2f};
  struct {
    float nominal, upper, lower;
  } features[] = {{10, 10.6f, 9.4f}, {10.6f, 10.6f, 9.4f}, {9.4f, 10.6f, 9.4f}};
  // The three features share limits and values and differ in the nominal alone: between the
  // limits, on the upper one, and on the lower one.
  for (const auto& f : features) {
    TSpcTest t = MakeTest("T", v, f.nominal, f.upper, f.lower);
    TXRChartData d;
    d.SetData(3, &t);
    // The expected values start from the sigma that GetSigma returns, which is already rounded;
    // the unrounded 0.2 / 1.693 would shift the indices by more than the tolerance allowed here.
    const double x = d.CenterList.At(0), s = d.GetSigma(), all = t.GetStdDev();
    SCOPED_TRACE(f.nominal);
    EXPECT_NEAR(x, 10.1, 1e-6);
    EXPECT_NEAR(s, 0.1181, 1e-6);  // 0.2 / 1.693, to 4 decimals
    EXPECT_NEAR(d.GetCpu(), (f.upper - x) / (3 * s), 1e-5);
    EXPECT_NEAR(d.GetCpl(), (x - f.lower) / (3 * s), 1e-5);
    EXPECT_NEAR(d.GetCpk(), std::min(d.GetCpu(), d.GetCpl()), 1e-6);
    double cp = (f.upper - f.lower) / (6 * s), pp = (f.upper - f.lower) / (6 * all);
    // A nominal equal to one limit makes the tolerance one-sided, and Cp and Pp then measure only
    // the distance to the other limit. For nominal 10.6, Cp is Cpl = 0.7 / 0.3543, about 1.976.
    // Cpk and Ppk do not follow this rule and still take the smaller of both sides.
    if (f.nominal == f.upper) cp = d.GetCpl(), pp = (x - f.lower) / (3 * all);
    if (f.nominal == f.lower) cp = d.GetCpu(), pp = (f.upper - x) / (3 * all);
    EXPECT_NEAR(d.GetCp(), cp, 1e-5);
    // The performance indices use the deviation of all values, not sigma.
    EXPECT_NEAR(d.GetPp(), pp, 1e-5);
    EXPECT_NE(d.GetPp(), d.GetCp());
    EXPECT_NEAR(d.GetPpk(), std::min(x - f.lower, f.upper - x) / (3 * all), 1e-5);
    // Ca keeps its sign: nominal 10 gives 0.1 * 2 / 1.2, about 0.167, and nominal 10.6 gives about
    // -0.833.
    EXPECT_NEAR(d.GetCa(), (x - f.nominal) * 2 / (f.upper - f.lower), 1e-5);
  }
}

TEST(SpcCapability, SigmaWidthAndDensity) {
  TSpcTest t = MakeTest("T", {9.9f, 10.1f, 10.0f, 10.1f, 10.3f, 10.2f});
  TXRChartData d;
  d.SetData(3, &t);
  const float cp6 = d.GetCp();
  // SetSigmaWidth returns the width that was set before. Cp is divided by the new width, so going
  // from 6 to 8 scales it by 0.75.
  EXPECT_EQ(d.SetSigmaWidth(8), 6);
  EXPECT_NEAR(d.GetCp(), cp6 * 6 / 8, 1e-5);
  d.SetSigmaWidth(0);  // below 1: back to 6
  EXPECT_FLOAT_EQ(d.GetCp(), cp6);
  EXPECT_EQ(d.SigmaWidth, 6);
  // The density is the normal curve through the mean and deviation of all values, not the sigma
  // estimated from the subgroups.
  const double s = t.GetStdDev(), mu = t.GetMean();
  for (double x : {mu, mu + s, mu - 2 * s})
    EXPECT_NEAR(d.Density(static_cast<float>(x)),
                std::exp(-0.5 * std::pow((x - mu) / s, 2)) / (s * std::sqrt(2 * M_PI)), 1e-3);
  // Equal values have a deviation of 0, which every one of these formulas would divide by; the
  // result must be 0 rather than infinity or NaN.
  TSpcTest flat = MakeTest("T", {1, 1, 1, 1});
  d.SetData(2, &flat);
  EXPECT_EQ(d.Density(1), 0.0f);
  EXPECT_EQ(d.GetCp(), 0.0f);
  EXPECT_EQ(d.GetPpk(), 0.0f);
}

TEST(SpcHistogram, ClassesEdgesAndCounts) {
  std::vector<float> v;
  // 7 and 25 have no common factor, so i * 7 % 25 takes each value from 0 to 24 once: 10.00 to
  // 10.24 in mixed order.
  for (int i = 0; i < 25; ++i) v.push_back(10 + 0.01f * ((i * 7) % 25));
  TSpcTest t = MakeTest("T", v, 10.1f, 10.4f, 9.8f);
  TStraightChartData h;
  // The histogram does not use the size passed in: 25 values give 5 classes and the 900 of the
  // next test give 30, the square root of the count. SubCenters then holds the class edges, one
  // more than the classes, and SubSpreads the counts.
  h.SetData(0, &t);
  EXPECT_EQ(h.N, 5);
  EXPECT_EQ(h.ValueCount, 25);
  ASSERT_EQ(h.SubCenters.GetCount(), 6);
  ASSERT_EQ(h.SubSpreads.GetCount(), 5);
  float total = 0;
  for (int i = 0; i < 5; ++i) total += h.SubSpreads.At(i);
  // The counts add up to 25 only if the edges enclose the smallest and the largest value and no
  // value falls into two classes.
  EXPECT_EQ(total, 25);
  EXPECT_LT(h.SubCenters.At(0), 10.0f);
  EXPECT_GE(h.SubCenters.At(5), 10.24f);
  EXPECT_FLOAT_EQ(h.CenterList.At(0), 10.1f);              // the nominal
  EXPECT_NEAR(h.GetSigma(), 0.6 / 6, 1e-6);                 // T / k
  // Values without any spread give no class width, so the lists must end up empty, including what
  // the first call left there.
  TSpcTest same = MakeTest("T", std::vector<float>(25, 3.0f));
  h.SetData(0, &same);
  EXPECT_EQ(h.SubCenters.GetCount(), 0);
}

TEST(SpcHistogram, MoreClassesThanTheTableStillListed) {
  std::vector<float> v;
  for (int i = 0; i < 900; ++i) v.push_back(std::sin(i * 0.37f));
  TSpcTest t = MakeTest("T", v, 0, 1, -1);
  TStraightChartData h;
  h.SetData(0, &t);  // 30 classes: beyond the c4 column
  EXPECT_EQ(h.N, 30);
  ASSERT_EQ(h.SubSpreads.GetCount(), 30);
  EXPECT_FLOAT_EQ(h.CenterList.At(0), 0);
  EXPECT_NEAR(h.GetSigma(), 2.0 / 6, 1e-4);
  // The c4 column ends at n = 20, so no factor exists for 30 classes. The limits must still be
  // finite, and the classes and counts complete.
  EXPECT_TRUE(std::isfinite(h.UpperList.At(0)) && std::isfinite(h.LowerList.At(1)));
  float total = 0;
  for (int i = 0; i < 30; ++i) total += h.SubSpreads.At(i);
  EXPECT_EQ(total, 900);
}

// ------------------------------------------------------------- attributes

namespace {
TSpcTest CountTest(const std::vector<TCount>& counts) {
  TSpcTest t = MakeTest("A", {});
  for (const TCount& c : counts) t.AddCount(c);
  return t;
}
TCount C(float defects, float inspected, const char* category = "") {
  return TCount(TMyTime(), defects, inspected, category);
}
}  // namespace

TEST(SpcAttributes, PChartOfEqualLots) {
  TSpcTest t = CountTest({C(2, 100), C(4, 100), C(6, 100)});
  TPChartData p;
  p.SetData(0, &t);
  ASSERT_EQ(p.Points.GetCount(), 3);
  EXPECT_FLOAT_EQ(p.Points.At(2), 0.06f);
  // There is one centre for the whole chart but a pair of limits for each lot, even when the lots
  // are equal. The centre is 12 / 300.
  ASSERT_EQ(p.CenterList.GetCount(), 1);
  EXPECT_FLOAT_EQ(p.CenterList.At(0), 0.04f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p.UpperList.At(i), 0.04 + 3 * std::sqrt(0.04 * 0.96 / 100), 1e-7);
    EXPECT_EQ(p.LowerList.At(i), 0.0f);  // -0.0188 clipped
  }
}

TEST(SpcAttributes, MixedLotsAndNothingInspected) {
  // The centre is total defects over total inspected: 30 / 300.
  TSpcTest t = CountTest({C(5, 50), C(20, 200), C(3, 0), C(5, 50)});
  TPChartData p;
  TDiagCapture diag;
  p.SetData(0, &t);
  // The empty lot must drop out of both sums; its 3 defects alone would turn 30 / 300 into 33 /
  // 300.
  EXPECT_FLOAT_EQ(p.CenterList.At(0), 0.1f);
  ASSERT_EQ(p.Points.GetCount(), 3);  // the empty lot is left out
  EXPECT_EQ(p.Skipped, 1);
  EXPECT_FALSE(p.LastError.empty());
  EXPECT_EQ(diag.Lines().size(), 1u);
  // 0.09 is 0.1 * 0.9. The limits depend on the lot size: about 0.227 for 50 pieces, but 0.164 and
  // 0.036 for 200.
  EXPECT_FLOAT_EQ(p.UpperList.At(0), 0.1f + 3 * std::sqrt(0.09f / 50));
  EXPECT_FLOAT_EQ(p.UpperList.At(1), 0.1f + 3 * std::sqrt(0.09f / 200));
  EXPECT_FLOAT_EQ(p.LowerList.At(1), 0.1f - 3 * std::sqrt(0.09f / 200));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(p.Points.At(i)));

  TUChartData u;
  u.SetData(0, &t);
  EXPECT_FLOAT_EQ(u.CenterList.At(0), 0.1f);
  EXPECT_FLOAT_EQ(u.UpperList.At(0), 0.1f + 3 * std::sqrt(0.1f / 50));
  EXPECT_EQ(u.LowerList.At(0), 0.0f);
  EXPECT_EQ(u.Points.GetCount(), 3);

  // This kind plots defect counts against one common pair of limits. The share 30 / 300 enters as
  // the factor 0.9, so the upper limit is 10 + 3 * 3 = 19 for each lot.
  TPnChartData pn;
  pn.SetData(0, &t);
  EXPECT_FLOAT_EQ(pn.CenterList.At(0), 10);  // 30 defects over 3 lots
  EXPECT_FLOAT_EQ(pn.UpperList.At(2), 10 + 3 * std::sqrt(10 * 0.9f));
  EXPECT_EQ(pn.UpperList.At(0), pn.UpperList.At(2));

  // The number inspected plays no part here, so the empty lot stays in as a point and its 3
  // defects count.
  TCChartData c;
  c.SetData(0, &t);
  EXPECT_EQ(c.Points.GetCount(), 4);
  EXPECT_FLOAT_EQ(c.CenterList.At(0), 33.0f / 4);
  EXPECT_EQ(c.LowerList.At(0), 0.0f);  // 8.25 - 8.6 clipped

  // u still holds a centre of 0.1 from above. With no lot left, the total inspected is 0, and the
  // centre must become 0 instead of a quotient by zero.
  TSpcTest none = CountTest({C(1, 0)});
  u.SetData(0, &none);
  EXPECT_EQ(u.CenterList.At(0), 0.0f);
  EXPECT_EQ(u.Points.GetCount(), 0);
}

TEST(SpcAttributes, AddSampleAndNoTest) {
  TPChartData p;
  TDiagCapture diag;
  EXPECT_EQ(p.AddSample(C(1, 10)), -1);
  ASSERT_EQ(diag.Lines().size(), 1u);
  // rfind with start position 0 tests for a prefix, so the rest of the message may change.
  EXPECT_EQ(diag.Lines()[0].rfind("Tests=0 ChartData error: ", 0), 0u);
  p.SetData(0, nullptr);  // nothing: the centre list keeps its two zeros
  EXPECT_EQ(p.CenterList.GetCount(), 2);
  TSpcTest t = CountTest({});
  p.SetData(0, &t);
  EXPECT_EQ(p.CenterList.GetCount(), 1);
  EXPECT_EQ(p.CenterList.At(0), 0.0f);
  EXPECT_EQ(p.UpperList.GetCount(), 0);
  // Here AddSample only stores the sample in the test. Points and limits stay old until SetData is
  // called again, unlike the variables charts, which update as samples arrive.
  EXPECT_EQ(p.AddSample(C(1, 10)), 1);
  EXPECT_EQ(p.AddSample(C(1, 0)), -1);  // nothing inspected: refused
  EXPECT_EQ(t.Counts.GetCount(), 1);
  EXPECT_EQ(p.Points.GetCount(), 0);  // no recalculation
}

TEST(SpcAttributes, ParetoTotalsPerCategory) {
  TSpcTest t = CountTest({C(3, 10, "1"), C(5, 10, "0"), C(1, 10, "1"), C(2, 10, "2"), C(1, 10, "1")});
  TPoLaChartData p;
  p.SetData(0, &t);
  ASSERT_EQ(p.Categories.GetCount(), 3);
  // Category 1 collects 3 + 1 + 1 = 5 and ties with category 0. Totals are sorted from large to
  // small, and on a tie the category met first stays in front.
  const char* names[] = {"1", "0", "2"};
  const float totals[] = {5, 5, 2};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.Categories.At(i), names[i]);
    EXPECT_EQ(p.Points.At(i), totals[i]);
  }
  EXPECT_EQ(p.CenterList.GetCount(), 0);
  TSpcTest u = CountTest({C(1, 1, "a"), C(2, 1, "b"), C(3, 1, "c"), C(2, 1, "a")});
  p.SetData(0, &u);
  // The order follows the finished totals: a reaches 3 only with its last sample, ties with c, and
  // both pass b with 2.
  EXPECT_EQ(p.Categories.At(0), "a");
  EXPECT_EQ(p.Categories.At(1), "c");
  EXPECT_EQ(p.Points.At(2), 2);
}

// The running mean of AddSample is summed in double: 50,000 values of
// 25.4001 keep their mean, as SetData over the same values gives it.
TEST(SpcChartData, AddSampleKeepsTheMeanOfManyValues) {
  // With the negative value, Max would stay at 0 if it started from zero instead of from the first
  // sample.
  for (float value : {25.4001f, -7.3337f}) {
    SCOPED_TRACE(value);
    TSpcTest t = MakeTest("T", {});
    t.Feature.Decimals = 4;
    TXRChartData xr;
    xr.SetData(5, &t);
    for (int i = 0; i < 50000; ++i) xr.AddSample(TTest(value));
    EXPECT_FLOAT_EQ(xr.Mean, float(RoundToDecimals(value, 5)));
    // The tolerance is about 0.127 for the sum 1,270,005, roughly one float step at that size, so
    // the rounding errors of a sum kept in float would not fit in it.
    EXPECT_NEAR(xr.Sum, 50000.0 * value, 50000.0 * std::fabs(value) * 1e-7);
    EXPECT_EQ(xr.Max, value);
    EXPECT_EQ(xr.Min, value);
    const float running = xr.Mean;
    xr.SetData(5, &t);
    EXPECT_NEAR(xr.Mean, running, 1e-6f * std::fabs(value));
  }
}
