// The readout windows' rules that need no screen: number pictures and
// parsing, the compensation grid's table size, and no window without a
// widget application.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "core/maths/matrix.h"
#include "geometry/input/posbuf.h"
#include "platform/ui/dialogs.h"
#include "readout/machine.h"
#include "readout/machinexyz.h"
#include "readout/machinexyzdlgs.h"

namespace {

// Table-driven: a row that fails is named by the text streamed into its check, and the rows after
// it still run.
TEST(ReadoutNumberText, PicturesAndParsing) {
  struct {
    const char* picture;
    double value;
    const char* text;
  } pictures[] = {
      {"##0.0000", 1.5, "1.5000"},     {"##0.0000", 1234.5, "1234.5000"}, {"##0.0000", -0.25, "-0.2500"},
      {"##0.", 12.7, "13"},            {"##0.", 0, "0"},                  {"####0.######", 1.0, "1"},
      {"####0.######", -1.0005, "-1.0005"}, {"#####0.######", 2.1234567, "2.123457"},
      {"##0.000", -0.0001, "0.000"},   {"##0.0000000000", 0.1, "0.1000000000"},
      // Halves round away from zero, after 15 significant digits.
      {"##0.0", 1.25, "1.3"},          {"##0.0", -1.25, "-1.3"},          {"##0.00", 2.675, "2.68"},
      {"##0.", 0.6, "1"},              {"##0.000", 9.9996, "10.000"},     {"##0.0", 0.04, "0.0"},
      {"##0.00", 1e-20, "0.00"},       {"##0.0", 123456789.25, "123456789.3"},
  };
  // The double nearest 2.675 lies slightly below it, so rounding it straight to two places would
  // give 2.67; cutting to 15 digits first restores the exact half, which then goes up to 2.68. A
  // value that rounds to zero loses its sign: -0.0001 shows as 0.000.
  for (const auto& c : pictures)
    EXPECT_EQ(FormatFloatPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;

  // Spaces around a number are accepted, but leftovers are not: "1.5x" and "1e" fail rather than
  // give 1.5 or 1. "0x10" and "nan", which strtod would take, are refused, as is "1e999", which
  // overflows a double.
  struct {
    const char* text;
    bool ok;
    double value;
  } texts[] = {{"1.5", true, 1.5}, {" -2 ", true, -2}, {"+.5", true, 0.5}, {"1e3", true, 1000},
               {"-", false, 0},    {".", false, 0},    {"-.", false, 0},   {"1e", false, 0},
               {"", false, 0},     {"1,5", false, 0},  {"abc", false, 0},  {"0x10", false, 0},
               {"nan", false, 0},  {"1.5x", false, 0}, {"1e999", false, 0}};
  for (const auto& c : texts) {
    // No row expects -7, so this also proves that a refused text leaves the caller's value
    // untouched.
    double v = -7;
    EXPECT_EQ(ReadoutTextToFloat(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -7) << c.text;
  }
  EXPECT_EQ(FixedText3(12.34567), "12.346");
  EXPECT_EQ(FixedText3(-0.5), "-0.500");
  EXPECT_EQ(FixedText3(0.0005), "0.001");
}

TEST(ReadoutDlgState, LookupRowsAndColumnsFromTheGrid) {
  TMachineLookupState s;
  struct {
    std::vector<std::vector<const char*>> ruler;  // rows X, Y, Z from column 1
    int rows, cols;
    bool ok;
  } cases[] = {
      {{}, 0, 0, false},
      {{{"1"}}, 1, 1, false},
      {{{"1", "2"}}, 1, 2, true},
      {{{"1", "2", "3"}, {"4"}, {"7"}}, 3, 3, true},
      {{{"1", "", "3"}, {""}, {"7"}}, 1, 1, false},  // stops at the first empty cell
  };
  for (const auto& c : cases) {
    s.Clear();
    // Cell takes table, column, row, the last two from 1: the "4" of the fourth case goes to
    // column 1, row 2.
    for (std::size_t i = 0; i < c.ruler.size(); ++i)
      for (std::size_t j = 0; j < c.ruler[i].size(); ++j) s.Cell(0, static_cast<int>(j) + 1, static_cast<int>(i) + 1) = c.ruler[i][j];
    // Starting from -1 shows that both counts are written even when the result is false, as for
    // the empty grid's 0 and 0.
    int rows = -1, cols = -1;
    EXPECT_EQ(s.GetRowCol(&rows, &cols), c.ok);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
  }
}

TEST(ReadoutDlgState, NumbersIgnoreTheProcessLocale) {
  TMatrix readings(1, 2), corrected(1, 2);
  readings[0][1] = 100;
  corrected[0][1] = 100.25;
  SetCompensationTables(readings, corrected);
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE")) {
    ResetPositionBuffer();
    GTEST_SKIP() << "no German locale installed";
  }
  // Results are gathered under the German locale and checked only after the locale and the
  // position buffer are restored.
  const std::string shown = FormatFloatPicture("##0.000", -1.25);
  double v = 0;
  const bool point = ReadoutTextToFloat("1.5", v);
  const bool comma = ReadoutTextToFloat("1,5", v);
  TMachineLookupState grid;
  grid.ReadNow();
  std::setlocale(LC_NUMERIC, before.c_str());
  ResetPositionBuffer();
  EXPECT_EQ(shown, "-1.250");
  EXPECT_TRUE(point);
  EXPECT_FALSE(comma);
  // corrected[0][1] lands in table 1, column 2, row 1; text formatted by the locale would read
  // "100,25".
  EXPECT_EQ(grid.Cell(1, 2, 1), "100.25");
}

TEST(ReadoutDlgState, NoWindowWithoutAWidgetApplication) {
  TScriptedDialogsScope script;
  TMachineXYZ m(nullptr);
  EXPECT_EQ(m.Setup(), mrCancel);
  EXPECT_EQ(m.KeyInShow(), mrCancel);
  EXPECT_EQ(m.SetLookupTableDlg(), mrCancel);
  EXPECT_FALSE(m.LargeDlgShow());
  EXPECT_FALSE(m.GetWorking());
  EXPECT_EQ(PosSetupDlg(), nullptr);
  EXPECT_EQ(MachineXYZDlg(), nullptr);
  // The display step runs as before.
  m.SetPosition(1, 2, 3);
  EXPECT_FLOAT_EQ(m.GetZ(), 3.0f);
  ResetPositionBuffer();
  // mrCancel could also be a dialog's answer; the empty call list shows that none was asked.
  EXPECT_TRUE(script->Calls().empty());
}

}  // namespace
