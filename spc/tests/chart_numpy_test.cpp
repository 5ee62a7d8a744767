// Centre lines, limits, sigma and capability values of a table of sample
// sets against an independent computation with numpy (chart_numpy.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "spc/attrchart.h"
#include "spc/chartdata.h"
#include "spc/tests/spc_fixture.h"

namespace {

constexpr const char* Python = "/usr/bin/python3";

// The shell returns a code other than 0 both when python is absent and when the import fails, and
// the tests are then skipped.
bool HaveNumpy() {
  return std::system((std::string(Python) + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0;
}

// Sends one line per case to the script and returns one row of numbers per output line. A failure
// to start gives no rows, which the callers catch by comparing the number of rows with the number
// of cases.
std::vector<std::vector<double>> RunScript(const std::string& input) {
  // mkstemp replaces the six X characters in place, so this must be a writable array that ends
  // with them.
  char in[] = "/tmp/meskora_chart_numpyXXXXXX";
  const int fd = mkstemp(in);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "w");
  std::fputs(input.c_str(), f);
  // Closing flushes the text and releases fd too. It must come before popen, or the script could
  // read an incomplete file.
  std::fclose(f);
  const std::string cmd =
      std::string(Python) + " " + MESKORA_TEST_DIR + "/chart_numpy.py < " + in;
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::vector<double>> out;
  if (p) {
    // A line longer than this buffer would be split into two rows and shift all later cases.
    char line[1 << 16];
    while (std::fgets(line, sizeof line, p)) {
      std::istringstream is(line);
      // The classic locale reads a point as the decimal sign, whatever locale the process has.
      is.imbue(std::locale::classic());
      std::vector<double> r;
      double x;
      while (is >> x) r.push_back(x);
      out.push_back(r);
    }
    pclose(p);
  }
  std::remove(in);
  return out;
}

struct TVarCase {
  const char* name;
  int kind;
  int n;
  std::vector<float> values;
  // The defaults suit samples around 10. Cases around another mean give their own nominal value
  // and limits.
  float nominal = 10, upper = 10.5f, lower = 9.5f;
  int decimals = 3;
};

std::vector<float> Normal(int count, float mean, float sd, unsigned seed) {
  // The generator's sequence is fixed by the C++ standard, so a seed always gives the same
  // samples. Adding 1 and dividing by 2^32 + 1 keeps both numbers strictly between 0 and 1, so the
  // logarithm never gets 0.
  std::mt19937 g(seed);
  std::vector<float> v;
  for (int i = 0; i < count; ++i) {
    // Box-Muller on the generator's raw output, the same on every library.
    const double u1 = (g() + 1.0) / 4294967297.0, u2 = (g() + 1.0) / 4294967297.0;
    v.push_back(static_cast<float>(mean + sd * std::sqrt(-2 * std::log(u1)) *
                                              std::cos(2 * M_PI * u2)));
  }
  return v;
}

std::unique_ptr<TNumberChartData> MakeChart(int kind) {
  switch (kind) {
    case ctXR: return std::make_unique<TXRChartData>();
    case ctXmR: return std::make_unique<TXmRChartData>();
    case ctXRm: return std::make_unique<TXRmChartData>();
    case ctXS: return std::make_unique<TXSChartData>();
    case ctXS1: return std::make_unique<TXS1ChartData>();
    // A kind without a case of its own ends up here, so a new chart kind needs its case above or
    // the wrong class is tested.
    default: return std::make_unique<TCapbilityChartData>();
  }
}

std::unique_ptr<TCounterChartData> MakeCounter(int kind) {
  switch (kind) {
    case ctP: return std::make_unique<TPChartData>();
    case ctPn: return std::make_unique<TPnChartData>();
    case ctC: return std::make_unique<TCChartData>();
    default: return std::make_unique<TUChartData>();
  }
}

void ExpectClose(double got, double want, double rel, const char* what) {
  // The tolerance is relative for values above 1 and absolute below. With rel 1e-6, a wanted 10
  // allows 1e-5 and a wanted 0.05 allows 1e-6.
  EXPECT_NEAR(got, want, rel * std::max(1.0, std::fabs(want))) << what;
}

}  // namespace

TEST(SpcChartNumpy, VariablesChartsAgree) {
  if (!HaveNumpy()) GTEST_SKIP() << "python3-numpy is not installed";
  std::vector<TVarCase> cases;
  const std::vector<float> normal = Normal(200, 10.0f, 0.05f, 7);
  std::vector<float> drift, negative;
  // A slow rise with a ripple of -0.03 to 0.03 on top: i = 1 gives 10 + 0.002 + 0.03 = 10.032.
  for (int i = 0; i < 120; ++i) drift.push_back(10.0f + 0.002f * i + 0.01f * ((i * 13) % 7 - 3));
  for (float v : Normal(100, -2.5f, 0.2f, 11)) negative.push_back(v);
  // Equal values have no spread at all, the edge case for whatever divides by sigma.
  cases.push_back({"constant", ctXR, 5, std::vector<float>(50, 10.0f)});
  cases.push_back({"constant", ctXS, 4, std::vector<float>(40, 10.0f)});
  cases.push_back({"one subgroup", ctXR, 5, {10.1f, 9.9f, 10.05f, 10.0f, 9.95f}});
  for (int kind : {ctXR, ctXmR, ctXRm, ctXS, ctXS1, ctCapbility}) {
    cases.push_back({"normal", kind, 5, normal});
    cases.push_back({"drifting", kind, 4, drift});
    // 100 values in subgroups of 3 leave one value over, so this also covers an incomplete last
    // subgroup.
    cases.push_back({"negative", kind, 3, negative, -2.5f, -1.9f, -3.1f});
  }
  for (int n = 2; n <= 25; ++n) {
    cases.push_back({"sizes XR", ctXR, n, normal});
    // Subgroup sizes above 20 are tried for the XR chart only.
    if (n <= 20) {
      cases.push_back({"sizes Xm-R", ctXmR, n, normal});
      cases.push_back({"sizes X-Rm", ctXRm, n, normal});
      cases.push_back({"sizes X-S", ctXS, n, normal});
      cases.push_back({"sizes X-S1", ctXS1, n, normal});
    }
  }
  cases.push_back({"two decimals", ctXR, 5, drift, 10.1f, 10.4f, 9.9f, 2});

  std::ostringstream input;
  input.imbue(std::locale::classic());
  for (const auto& c : cases) {
    char head[200];
    // Nine significant digits are enough to restore a float exactly, so the script and the charts
    // work on the same numbers.
    std::snprintf(head, sizeof head, "V %d %d %.9g %.9g %.9g %d :", c.kind, c.n, c.nominal,
                  c.upper, c.lower, c.decimals);
    input << head;
    for (float v : c.values) {
      char b[40];
      std::snprintf(b, sizeof b, " %.9g", v);
      input << b;
    }
    input << "\n";
  }
  const auto expected = RunScript(input.str());
  ASSERT_EQ(expected.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind) + " n " +
                 std::to_string(c.n));
    const auto& e = expected[i];
    // Columns 0 to 5 are centre lines, upper and lower limits, each for X and then R. Column 6 is
    // sigma, 7 to 11 are the capability values, and 12 is the length of a list.
    ASSERT_EQ(e.size(), 13u);
    TSpcTest t = MakeTest("T", c.values, c.nominal, c.upper, c.lower);
    t.Feature.Decimals = c.decimals;
    auto d = MakeChart(c.kind);
    d->SetData(c.n, &t);
    ASSERT_TRUE(d->LastError.empty()) << d->LastError;
    const bool individuals = c.kind == ctXRm || c.kind == ctCapbility;
    // For the two kinds picked out above, column 12 is the length of the centre list, for the
    // others that of the spread list.
    EXPECT_EQ(individuals ? d->SubCenters.GetCount() : d->SubSpreads.GetCount(),
              static_cast<int>(e[12]));
    ExpectClose(d->CenterList.At(0), e[0], 1e-6, "CL(X)");
    ExpectClose(d->CenterList.At(1), e[1], 1e-6, "CL(R)");
    ExpectClose(d->UpperList.At(0), e[2], 1e-6, "UCL(X)");
    ExpectClose(d->UpperList.At(1), e[3], 1e-6, "UCL(R)");
    ExpectClose(d->LowerList.At(0), e[4], 1e-6, "LCL(X)");
    ExpectClose(d->LowerList.At(1), e[5], 1e-6, "LCL(R)");
    ExpectClose(d->GetSigma(), e[6], 1e-6, "sigma");
    // Capability values get a wider tolerance than the limits: a wanted 1.33 may differ by
    // 0.000133.
    ExpectClose(d->GetCp(), e[7], 1e-4, "Cp");
    ExpectClose(d->GetCpk(), e[8], 1e-4, "Cpk");
    ExpectClose(d->GetPp(), e[9], 1e-4, "Pp");
    ExpectClose(d->GetPpk(), e[10], 1e-4, "Ppk");
    ExpectClose(d->GetCa(), e[11], 1e-4, "Ca");
  }
}

TEST(SpcChartNumpy, AttributesChartsAgree) {
  if (!HaveNumpy()) GTEST_SKIP() << "python3-numpy is not installed";
  using TSamples = std::vector<std::pair<float, float>>;
  // The set named empty has a sample of size 0 and one with no defects, the inputs where a rate or
  // its limits could divide by zero.
  TSamples mixed, equal, empty = {{2, 100}, {3, 0}, {4, 120}, {0, 80}, {9, 60}};
  for (int i = 0; i < 30; ++i) {
    // Sizes run from 50 to 199, so the limits can differ from point to point. For i = 3 the pair
    // is 10 and 161.
    mixed.push_back({static_cast<float>((i * 7) % 11), static_cast<float>(50 + (i * 37) % 150)});
    equal.push_back({static_cast<float>((i * 5) % 9), 100.0f});
  }
  const TSamples high = {{49, 50}, {50, 50}, {48, 50}, {9, 10}};  // limits held at 1
  const TSamples samples[] = {mixed, equal, empty, high, {{1, 10}}};
  // Holds pointers into the samples array, which stays in place until the test ends. Four kinds
  // and five sets give 20 cases.
  std::vector<std::pair<int, const TSamples*>> list;
  for (int kind : {ctP, ctPn, ctC, ctU})
    for (const auto& s : samples) list.push_back({kind, &s});

  std::ostringstream input;
  for (const auto& [kind, set] : list) {
    input << "A " << kind << " :";
    // The numbers are small whole ones, which the stream's default precision prints exactly.
    for (const auto& [d, n] : *set) input << " " << d << "," << n;
    input << "\n";
  }
  const auto expected = RunScript(input.str());
  ASSERT_EQ(expected.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& [kind, set] = list[i];
    SCOPED_TRACE("kind " + std::to_string(kind) + " case " + std::to_string(i));
    TSpcTest t = MakeTest("A", {});
    // Attribute samples go in as counts, each with its own size, so the test is made without
    // values.
    for (const auto& [d, n] : *set) t.AddCount(TCount(TMyTime(), d, n, "0"));
    auto c = MakeCounter(kind);
    c->SetData(0, &t);
    const auto& e = expected[i];
    const int points = c->Points.GetCount();
    // A row holds the centre, then the lower limits of all points, then the upper ones. With 30
    // points that is 61 numbers, and the upper limits start at index 31.
    ASSERT_EQ(e.size(), static_cast<size_t>(1 + 2 * points));
    ASSERT_EQ(c->LowerList.GetCount(), points);
    ASSERT_EQ(c->UpperList.GetCount(), points);
    ExpectClose(c->CenterList.At(0), e[0], 1e-6, "centre");
    for (int k = 0; k < points; ++k) {
      ExpectClose(c->LowerList.At(k), e[1 + k], 1e-6, "lower");
      ExpectClose(c->UpperList.At(k), e[1 + points + k], 1e-6, "upper");
      // A sample of size 0 must still give a finite point.
      EXPECT_TRUE(std::isfinite(c->Points.At(k)));
    }
  }
}
