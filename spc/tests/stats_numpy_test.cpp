// The statistics of a table of sample sets against numpy on the same numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "spc/records.h"
#include "spc/tests/spc_fixture.h"

namespace {

constexpr const char* Python = "/usr/bin/python3";

bool HaveNumpy() {
  return std::system((std::string(Python) + " -c 'import numpy' >/dev/null 2>&1").c_str()) == 0;
}

// One line per set: sum mean max min std(ddof=1) std(ddof=0), computed by
// numpy from the float32 values written with 9 significant digits.
std::vector<std::vector<double>> NumpyStats(const std::vector<std::vector<float>>& sets) {
  std::string script =
      "import sys, numpy as np\n"
      "for line in sys.stdin:\n"
      "    v = np.array([float(x) for x in line.split()], dtype=np.float32).astype(np.float64)\n"
      "    r = [v.sum(), v.mean(), v.max(), v.min(), v.std(ddof=1), v.std(ddof=0)]\n"
      "    print(' '.join(repr(float(x)) for x in r))\n";
  char in[] = "/tmp/meskora_spc_numpyXXXXXX";
  const int fd = mkstemp(in);
  if (fd < 0) return {};
  FILE* f = fdopen(fd, "w");
  for (const auto& s : sets) {
    for (float v : s) std::fprintf(f, "%.9g ", v);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
  const std::string cmd = std::string(Python) + " -c \"" + script + "\" < " + in;
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::vector<double>> out;
  if (p) {
    char line[4096];
    while (std::fgets(line, sizeof line, p)) {
      std::istringstream is(line);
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

}  // namespace

TEST(SpcTestStats, AgreeWithNumpy) {
  if (!HaveNumpy()) GTEST_SKIP() << "python3-numpy is not installed";
  const std::vector<std::vector<float>> sets = {
      {1, 2, 3},
      {10.012f, 10.004f, 9.998f, 10.021f, 9.987f, 10.0f, 10.003f},
      {-5.5f, 2.25f, 0.0f, 7.125f, -1.0f},
      {25.4f, 25.41f},
      {1e-3f, 2e-3f, 1.5e-3f, 1.2e-3f, 0.8e-3f, 1.9e-3f},
      {1000.5f, 1000.25f, 999.75f, 1000.0f, 1000.125f, 999.875f, 1000.375f, 999.5f},
      {0.5f, 0.5f, 0.5f, 0.75f},
  };
  const auto expected = NumpyStats(sets);
  ASSERT_EQ(expected.size(), sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(expected[i].size(), 6u);
    const TSpcTest t = MakeTest("T", sets[i]);
    const auto& e = expected[i];
    const double scale = std::max(1.0, std::fabs(e[1]));
    EXPECT_NEAR(t.GetSum(), e[0], 1e-9 * std::max(1.0, std::fabs(e[0])));
    EXPECT_NEAR(t.GetMean(), e[1], 1e-9 * scale);
    EXPECT_EQ(t.GetMax(), static_cast<float>(e[2]));
    EXPECT_EQ(t.GetMin(), static_cast<float>(e[3]));
    // The mean is taken as a float before the squares are summed: agreement
    // to float precision of the values.
    EXPECT_NEAR(t.GetStdDev(), e[4], 1e-7 * scale + 1e-6 * e[4]);
    EXPECT_NEAR(t.GetStdDevN(), e[5], 1e-7 * scale + 1e-6 * e[5]);
  }
}
