/*
 * Drives the state objects behind the angle, grid size, true length and calibration hint dialogs
 * directly, without forms. A test writes the text a user would type, calls the confirm method,
 * then reads the result, the output argument or the recorded message box. The fixture's script
 * answers the boxes, so an answer has to be queued before the call that opens one. The input angle
 * is shared state outside the dialog objects, so the fixture zeroes it around each test. The hint
 * tests compare pixels with the list from MakeHintPictures and count calls on a stub host.
 */
#include "app/inputdialogs.h"
#include "geometry/base/session.h"

#include <gtest/gtest.h>

#include <QColor>
#include <cmath>
#include <string>

#include "geometry/base/solid.h"

namespace {

constexpr double Pi = 3.141592653589793;

class InputDialogModels : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    // The angle is read and written through free functions and so outlives any one dialog object;
    // a test that left 0.25 behind would change what the next FormShow displays.
    SetInputAngle(0);
  }
  void TearDown() override { SetInputAngle(0); }
  // A text that is not a number gives the application's conversion error.
  void ExpectErrorBox() { script->ExpectMessageBox(IDOK); }
  // With no box recorded this gives an empty string instead of asking for a last call that does
  // not exist, so a missing box shows up as a text mismatch.
  std::string LastBoxText() { return script->Calls().empty() ? std::string() : script->LastCall().Text; }
  TScriptedDialogsScope script;
};

// ---- angle ----------------------------------------------------------------------------------

TEST_F(InputDialogModels, AngleIsShownInDegreesAndStoredInRadians) {
  TAngleInputState s;
  s.FormShow();
  EXPECT_EQ(s.AngleText, "0");
  // Each row goes text to radians to text. "1e1" is 10 degrees, stored as Pi / 18 and shown as
  // "10"; the blanks around " 180 " are accepted and gone when the form is shown again.
  struct {
    const char* typed;
    double radians;
    const char* shownAfter;
  } cases[] = {
      {"90", Pi / 2, "90"},
      {"-45", -Pi / 4, "-45"},
      {"30.5", 30.5 / 180 * Pi, "30.5"},
      {" 180 ", Pi, "180"},
      {"1e1", Pi / 18, "10"},
      {"359.99", 359.99 / 180 * Pi, "359.99"},
      {"0.001", 0.001 / 180 * Pi, "0.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s.AngleText = c.typed;
    EXPECT_TRUE(s.BitBtn1Click());
    // The expected value is computed in double and narrowed once, so the comparison is exact: the
    // dialog may not lose precision by working in float on the way.
    EXPECT_EQ(GetInputAngle(), static_cast<float>(c.radians));
    s.FormShow();
    EXPECT_EQ(s.AngleText, c.shownAfter);
    // Confirming what is shown keeps the stored angle exactly.
    const float before = GetInputAngle();
    EXPECT_TRUE(s.BitBtn1Click());
    EXPECT_EQ(GetInputAngle(), before);
  }
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(InputDialogModels, AnEmptyOrWrongAngleKeepsThePreviousOne) {
  SetInputAngle(0.25f);
  TAngleInputState s;
  s.AngleText = "";
  EXPECT_TRUE(s.BitBtn1Click());
  EXPECT_EQ(GetInputAngle(), 0.25f);
  // Covers a decimal comma, a number too large for a double, "nan", a doubled sign and two numbers
  // in one text. Each must open its own box and leave 0.25 stored.
  for (const char* wrong : {"abc", "12,5", "1e999", "nan", "--3", "9 0"}) {
    SCOPED_TRACE(wrong);
    s.AngleText = wrong;
    ExpectErrorBox();
    EXPECT_FALSE(s.BitBtn1Click());
    EXPECT_EQ(LastBoxText(), std::string("'") + wrong + "' is not a valid floating point value.");
    EXPECT_EQ(GetInputAngle(), 0.25f);
  }
  EXPECT_TRUE(script->AllAnswersUsed());
}

TEST_F(InputDialogModels, AngleTextsReadBackToTheStoredAngle) {
  for (float radians : {0.0f, 1.0f, -2.5f, 0.123456789f, 3.14159265f, 1e-7f, 100.0f}) {
    SCOPED_TRACE(radians);
    const std::string text = InputAngleText(radians);
    // The text may take at most 22 characters, yet must carry enough digits for the next check:
    // converted back to radians and narrowed to float, it has to equal the start value exactly,
    // even for 1e-7.
    EXPECT_LE(text.size(), 22u);
    EXPECT_EQ(static_cast<float>(std::stod(text) / 180 * Pi), radians) << text;
  }
}

// ---- grid cell size ------------------------------------------------------------------------

TEST_F(InputDialogModels, GridUnitParsing) {
  TGridUnitState s;
  EXPECT_EQ(s.GridUnitText, "1.0");
  struct {
    const char* text;
    bool ok;
    double size;
    const char* error;  // the box's text when refused
  } cases[] = {
      {"1.0", true, 1.0, ""},
      {"0.5", true, 0.5, ""},
      {" 2.54 ", true, 2.54, ""},
      {"1E-2", true, 0.01, ""},
      {"0", false, 0, "The grid cell size must be greater than 0."},
      {"-1", false, 0, "The grid cell size must be greater than 0."},
      {"", false, 0, "'' is not a valid floating point value."},
      {"1.0mm", false, 0, "'1.0mm' is not a valid floating point value."},
      {"inf", false, 0, "'inf' is not a valid floating point value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    s.GridUnitText = c.text;
    // A marker no row expects as a result; finding it afterwards shows that a refused text leaves
    // the output argument untouched.
    double size = -99;
    if (!c.ok) ExpectErrorBox();
    // Forgets the boxes of earlier rows. "0" and "-1" share one message, so a stale record could
    // otherwise pass for the box of the current row.
    script->ClearCalls();
    EXPECT_EQ(s.GetGridUnit(size), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(size, c.size);
      EXPECT_TRUE(script->Calls().empty());
    } else {
      EXPECT_EQ(size, -99);
      EXPECT_EQ(LastBoxText(), c.error);
    }
  }
  EXPECT_TRUE(script->AllAnswersUsed());
}

// ---- true length -----------------------------------------------------------------------------

TEST_F(InputDialogModels, CorrectLengthShowsTheOldLengthAndGivesTheRatio) {
  TCorrectSetHState s;
  EXPECT_EQ(s.NewText, "1.0");
  s.SetOldLength(12.3456789);
  // The length is shown with five decimals, padded with blanks to ten characters, and the same
  // text is offered as the new length.
  EXPECT_EQ(s.LenText, "  12.34568");
  EXPECT_EQ(s.NewText, "  12.34568");
  double r = 0;
  // Confirmed unchanged: the scale stays, the rounding of the text aside.
  ASSERT_TRUE(s.GetRatio(r));
  // Exactly 1.0, although the shown 12.34568 divided by the real 12.3456789 is about 1.00000009.
  // Text left unchanged must therefore not rescale by its own rounding.
  EXPECT_EQ(r, 1.0);

  // The ratio is typed length over old length: 20 over 10 gives 2, and 1 over 25.4 shrinks the
  // scale. The last two rows retype the old length in full and must give 1.
  struct {
    double old;
    const char* typed;
    double ratio;
  } cases[] = {
      {10.0, "20", 2.0},
      {10.0, " 5.0", 0.5},
      {0.25, "0.5", 2.0},
      {25.4, "1", 1 / 25.4},
      {12345.6789, "12345.67890", 1.0},
      {123456.5, "123456.50000", 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s.SetOldLength(c.old);
    s.NewText = c.typed;
    ASSERT_TRUE(s.GetRatio(r));
    EXPECT_DOUBLE_EQ(r, c.ratio);
  }
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(InputDialogModels, CorrectLengthRefusesWhatWouldBreakTheScale) {
  TCorrectSetHState s;
  struct {
    double old;
    const char* typed;  // null: left as shown
    const char* error;
  } cases[] = {
      {10.0, "x", "'x' is not a valid floating point value."},
      {10.0, "", "'' is not a valid floating point value."},
      {10.0, "0", "A length must be greater than 0."},
      {10.0, "-3", "A length must be greater than 0."},
      {0.0, nullptr, "A length must be greater than 0."},  // two clicks on one spot
      {0.0, "5", "A length must be greater than 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(as shown)");
    s.SetOldLength(c.old);
    // A null row keeps the text SetOldLength put there. With an old length of 0 even this
    // unchanged text must be refused, so the zero check has to hold for the unchanged case too.
    if (c.typed) s.NewText = c.typed;
    double r = -99;
    ExpectErrorBox();
    EXPECT_FALSE(s.GetRatio(r));
    EXPECT_EQ(r, -99);
    EXPECT_EQ(LastBoxText(), c.error);
  }
  EXPECT_TRUE(script->AllAnswersUsed());
}

// ---- calibration hint -------------------------------------------------------------------------

class THost : public TAutoCorrectHost {
 public:
  // Tests change this to pick the kind of hint: 4 gives the corner pictures, while 9 and 100 give
  // the count as text.
  int PointNo = 4;
  int Counted = 0, Cancelled = 0;
  int GetImgAutoCorrectPointNo() override { return PointNo; }
  // The two counters record which way of ending the calibration the dialog took, and how often.
  int ICorrectAutoCount() override { return ++Counted; }
  int ICorrectAutoCancel() override { return ++Cancelled; }
};

// The bounding box of the pixels of one colour.
QRect Painted(const QImage& image, QRgb colour) {
  // Starts as a null rectangle, which a union ignores, so the first match sets the box. Without a
  // match it stays empty. The mask drops the alpha byte, leaving only red, green and blue to
  // compare.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST_F(InputDialogModels, HintPicturesAreDistinctAndOfOneSize) {
  const auto list = MakeHintPictures();
  ASSERT_EQ(list.size(), std::size_t(HintPictureCount));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].size(), QSize(HintPictureSize, HintPictureSize)) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(list[i], list[j]) << i << " " << j;
  }
  // The four positions mark the corners clockwise from the top left.
  const QPoint corner[4] = {{10, 10}, {53, 10}, {53, 53}, {10, 53}};
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(Painted(list[k], qRgb(255, 0, 0)).contains(corner[k])) << k;
}

TEST_F(InputDialogModels, HintPictureByCalibrationKind) {
  THost host;
  TfmtAngelState s;
  const auto list = MakeHintPictures();
  // Without a host the hint behaves as for four points, so n 2 gives picture 2. With four points,
  // n 9 and n -1 lie outside the corners and leave a blank picture.
  struct {
    TAutoCorrectHost* host;
    int pointNo;
    int n;
    int listIndex;  // -1: the text picture, -2: a blank one
  } cases[] = {
      {nullptr, 0, 2, 2}, {&host, 4, 0, 0},    {&host, 4, 3, 3},  {&host, 4, 9, -2},
      {&host, 4, -1, -2}, {&host, 100, 3, -1}, {&host, 9, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " of " << c.pointNo);
    host.PointNo = c.pointNo;
    s.Host = c.host;
    s.ShowHint(c.n);
    EXPECT_EQ(s.Picture.size(), QSize(64, 64));
    if (c.listIndex >= 0) {
      EXPECT_EQ(s.Picture, list[c.listIndex]);
    } else if (c.listIndex == -2) {
      QImage blank(64, 64, QImage::Format_RGB32);
      blank.fill(Qt::white);
      EXPECT_EQ(s.Picture, blank);
    } else {
      // Blue text from (5, 25), nothing else on white.
      const QRect blue = Painted(s.Picture, qRgb(0, 0, 255));
      ASSERT_FALSE(blue.isEmpty());
      EXPECT_GE(blue.left(), 5);
      EXPECT_GE(blue.top(), 25);
      // QRect::bottom is the last row inside the box, so the text must end above row 45.
      EXPECT_LT(blue.bottom(), 25 + 20);
    }
  }
  // The text is the count of the calibration: "3/100" is wider than "3/9".
  host.PointNo = 100;
  // Both widths come from the same state object, so the narrower text also shows that ShowHint
  // clears the previous one.
  s.ShowHint(3);
  const int wide = Painted(s.Picture, qRgb(0, 0, 255)).width();
  host.PointNo = 9;
  s.ShowHint(3);
  EXPECT_GT(wide, Painted(s.Picture, qRgb(0, 0, 255)).width());

  // The host still reports 9 points here: the finish, wait and cancel pictures are fixed ones and
  // do not depend on the count.
  s.ShowHintFinish();
  EXPECT_EQ(s.Picture, list[4]);
  s.ShowHintWait();
  EXPECT_EQ(s.Picture, list[5]);
  s.ShowHintCancel();
  EXPECT_EQ(s.Picture, list[6]);
}

TEST_F(InputDialogModels, ClosingTheHintAsksAndEndsTheCalibration) {
  const auto list = MakeHintPictures();
  // Answering no keeps the dialog open and calls nothing. Yes ends a four-point calibration
  // through ICorrectAutoCancel, but a 100-point one through ICorrectAutoCount, exactly once each.
  struct {
    int pointNo;
    int answer;
    bool closes;
    int counted, cancelled;
  } cases[] = {
      {4, IDNO, false, 0, 0},
      {4, IDYES, true, 0, 1},
      {100, IDNO, false, 0, 0},
      {100, IDYES, true, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointNo << " points, answer " << c.answer);
    THost host;
    host.PointNo = c.pointNo;
    TfmtAngelState s;
    s.Host = &host;
    s.ShowHint(1);
    // Keeps the picture from before the question, because only the four-point cancel may replace
    // it; in the other rows it must stay as it was.
    const QImage shown = s.Picture;
    script->ClearCalls();
    script->ExpectMessageBox(c.answer);
    EXPECT_EQ(s.FormCloseQuery(nullptr), c.closes);
    ASSERT_EQ(script->Calls().size(), 1u);
    EXPECT_EQ(script->LastCall().Text, "Stop");
    EXPECT_EQ(script->LastCall().Caption, "Stop ?");
    // The mask leaves just the button set, so an icon or default button flag would not matter.
    EXPECT_EQ(script->LastCall().Flags & MB_TYPEMASK, unsigned(MB_YESNO));
    EXPECT_EQ(host.Counted, c.counted);
    EXPECT_EQ(host.Cancelled, c.cancelled);
    EXPECT_EQ(s.Picture, c.cancelled ? list[6] : shown);
  }
  // Without a controller: a four-point hint that closes with its cancel picture.
  TfmtAngelState alone;
  script->ExpectMessageBox(IDYES);
  EXPECT_TRUE(alone.FormCloseQuery(nullptr));
  EXPECT_EQ(alone.Picture, list[6]);
}

}  // namespace
