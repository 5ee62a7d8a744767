#include <gtest/gtest.h>

#include <string>

#include "app/datatool_status.h"
#include "geometry/base/solid.h"

// A value that rounds to zero is written as zero, without a sign, both in
// the readout display and in the values' texts; every other value keeps its
// sign and its digits.
TEST(ValueText, ARoundedZeroHasNoSign) {
  struct TCase {
    double v;
    const char* readout;  // "##0.0000"
    const char* value;    // "%.3f"
  };
  const TCase cases[] = {
      {-0.00004, "0.0000", "0.000"},  {-0.0, "0.0000", "0.000"},      {0.0, "0.0000", "0.000"},
      {-0.00006, "-0.0001", "0.000"}, {-0.0006, "-0.0006", "-0.001"}, {-1.5, "-1.5000", "-1.500"},
      {-12.25, "-12.2500", "-12.250"}, {3.14159, "3.1416", "3.142"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FormatReadout("##0.0000", c.v), c.readout) << c.v;
    EXPECT_EQ(FormatValue("%.3f", c.v), c.value) << c.v;
  }
  // The least integer digits of the format still pad.
  EXPECT_EQ(FormatReadout("000.00", -0.001), "000.00");
  EXPECT_EQ(FormatReadout("000.00", -1.0), "-001.00");
}
