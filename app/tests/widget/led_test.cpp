/*
 * Tests the lamp widget's properties and its drawing. A setter raises OnChange when the value is
 * new, and the border style is also tied to Ctl3D and to the ring width. Painting is checked by
 * letting PaintTo draw into an image and reading or counting pixels there; at the end a few pixels
 * are read from a grab of the widget itself.
 */
#include "app/led.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Every setter: no event for the value held, one event and the value for a
// new one.
TEST(Led, SettersRaiseOnChangeOnlyForNewValues) {
  TBSLed led;
  EXPECT_EQ(led.width(), 15);
  EXPECT_EQ(led.height(), 15);
  int changes = 0;
  led.OnChange = [&](TBSLed* sender) {
    EXPECT_EQ(sender, &led);
    ++changes;
  };
  // same sets the value the lamp holds at that point, other sets a new one, and took reads it
  // back.
  struct Case {
    const char* what;
    std::function<void()> same, other;
    std::function<bool()> took;
  };
  // The rows share one lamp and depend on their order: BorderStyle leaves bsFlat, which makes
  // Ctl3D false, so false is the value held in the Ctl3D row, and true then brings bsCtl3D back.
  const Case cases[] = {
      {"BackColor", [&] { led.SetBackColor(clWhite); }, [&] { led.SetBackColor(clGray); },
       [&] { return led.GetBackColor() == clGray; }},
      {"Color", [&] { led.SetColor(clRed); }, [&] { led.SetColor(clLime); },
       [&] { return led.GetColor() == clLime; }},
      {"BorderWidth", [&] { led.SetBorderWidth(0); }, [&] { led.SetBorderWidth(3); },
       [&] { return led.GetBorderWidth() == 3; }},
      {"BorderStyle", [&] { led.SetBorderStyle(bsCtl3D); }, [&] { led.SetBorderStyle(bsFlat); },
       [&] { return led.GetBorderStyle() == bsFlat && !led.GetCtl3D(); }},
      {"Ctl3D", [&] { led.SetCtl3D(false); }, [&] { led.SetCtl3D(true); },
       [&] { return led.GetBorderStyle() == bsCtl3D && led.GetCtl3D(); }},
      {"LightOn", [&] { led.SetLight(false); }, [&] { led.SetLight(true); },
       [&] { return led.GetLightOn(); }},
  };
  for (const Case& c : cases) {
    changes = 0;
    c.same();
    EXPECT_EQ(changes, 0) << c.what;
    c.other();
    EXPECT_EQ(changes, 1) << c.what;
    EXPECT_TRUE(c.took()) << c.what;
  }
}

TEST(Led, StatusControlStyleWidensAThinRingAndGivesItBack) {
  struct Case {
    int width;
    TLedBorderStyle to;
    int expect;
  };
  // Entering bsStatusControl widens 0 to 2 and leaves 1 alone; leaving it turns 2 back into 0 and
  // keeps 3.
  const Case cases[] = {
      {0, bsStatusControl, 2}, {1, bsStatusControl, 1}, {2, bsFlat, 0}, {3, bsFlat, 3}};
  for (const Case& c : cases) {
    TBSLed led;
    led.SetBorderStyle(c.to == bsStatusControl ? bsFlat : bsStatusControl);
    // Set after the starting style, so that the first style change cannot alter the width under
    // test.
    led.SetBorderWidth(c.width);
    led.SetBorderStyle(c.to);
    EXPECT_EQ(led.GetBorderWidth(), c.expect) << c.width << " -> " << c.to;
  }
  TBSLed led;
  led.SetBorderStyle(bsStatusControl);
  EXPECT_EQ(led.GetBorderWidth(), 2);
  led.SetBorderStyle(bsCtl3D);
  EXPECT_EQ(led.GetBorderWidth(), 0);
}

QImage Painted(const TBSLed& led, int size = 15) {
  QImage img(size, size, QImage::Format_RGB32);
  img.fill(QColor(0, 0, 120));  // a face no ring or lamp colour uses
  TCanvas canvas(&img);
  led.PaintTo(&canvas, size, size);
  return img;
}

int Count(const QImage& img, QRect area, QRgb c) {
  int n = 0;
  // The bottom and right of a QRect are the last pixels inside it, hence <=: QRect(9, 9, 6, 6)
  // covers 9 to 14, the far corner of a 15 pixel image.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) == c;
  return n;
}

TEST(Led, LampShowsItsColourInsideTheRing) {
  TBSLed led;
  led.SetBackColor(clInactiveCaption);
  led.SetColor(clLime);
  // A system colour has to be resolved into red, green and blue parts before it can be compared
  // with a pixel.
  const TColor off = ColorToRGB(clInactiveCaption);
  const QRgb offRgb = qRgb(GetRValue(off), GetGValue(off), GetBValue(off));
  EXPECT_EQ(Painted(led).pixel(7, 7), offRgb);
  led.SetLight(true);
  QImage on = Painted(led);
  EXPECT_EQ(on.pixel(7, 7), qRgb(0, 255, 0));
  // The fill stays inside the ring: w + 1 pixels off each side.
  EXPECT_EQ(Count(on, QRect(0, 0, 15, 2), qRgb(0, 255, 0)), 0);
  EXPECT_EQ(Count(on, QRect(0, 0, 2, 15), qRgb(0, 255, 0)), 0);

  // Sunken ring: shadow at the top left, highlight at the bottom right.
  const TColor sh = ColorToRGB(clBtnShadow), hi = ColorToRGB(clBtnHighlight);
  const QRgb shadow = qRgb(GetRValue(sh), GetGValue(sh), GetBValue(sh));
  const QRgb light = qRgb(GetRValue(hi), GetGValue(hi), GetBValue(hi));
  // The two 6 by 6 corners leave out the middle, so the places where the dark and the light part
  // of the ring meet do not disturb the counts.
  EXPECT_GT(Count(on, QRect(0, 0, 6, 6), shadow), 0);
  EXPECT_EQ(Count(on, QRect(9, 9, 6, 6), shadow), 0);
  EXPECT_GT(Count(on, QRect(9, 9, 6, 6), light), 0);
  EXPECT_EQ(Count(on, QRect(0, 0, 6, 6), light), 0);

  // Flat: a black ring all round.
  led.SetBorderStyle(bsFlat);
  QImage flat = Painted(led);
  EXPECT_EQ(flat.pixel(7, 0), qRgb(0, 0, 0));
  EXPECT_EQ(flat.pixel(0, 7), qRgb(0, 0, 0));
  EXPECT_GT(Count(flat, QRect(9, 9, 6, 6), qRgb(0, 0, 0)), 0);
  EXPECT_EQ(Count(flat, QRect(0, 0, 15, 15), shadow), 0);

  // The widget shows what it paints.
  led.resize(15, 15);
  const QImage shown = led.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown.pixel(7, 7), qRgb(0, 255, 0));
  EXPECT_EQ(shown.pixel(7, 0), qRgb(0, 0, 0));
}

}  // namespace
