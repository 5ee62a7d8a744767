/*
 * Exercises the image template TBmpImg in its grey and colour instances: storage and header
 * layout, copying, turning, thresholding, line sampling, resizing and link pixels. Most tests
 * build a small picture with Numbered or FromText, run one operation on it and compare pixels
 * through Rows(), so expected values can be worked out from coordinates. Visible pixels and the
 * filler columns that pad a row to its stride are checked separately, because operations must
 * respect the width and not the stride. The header block is state of its own: the sizing
 * constructor leaves it out, Create writes it, and its height sign decides which way Rows() runs.
 * ExpectOwnRowTables is shared by the last test to show that each way of making an image leaves
 * row pointers into that image's own storage.
 */
#include "core/image/bmpimg.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/ui/dialogs.h"

namespace {

using TGrey = TBmpImg<unsigned char>;
using TColour = TBmpImg<TRGBPixel>;
using TXY = std::pair<int, int>;

// Grey image whose pixel (x, y) is 10 * y + x + 1.
TGrey Numbered(int w, int h) {
  // Starts empty and then calls Create, because Create writes the header block that tests of row
  // order and resizing read. The loop stops at w, so filler columns keep 255. Values wrap modulo
  // 256 in larger pictures, so there they no longer identify a pixel.
  TGrey img(0, 0, 255);
  img.Create(w, h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Rows()[y][x] = static_cast<unsigned char>(10 * y + x + 1);
  return img;
}

// Keeps the order of the points but drops their colour, so a sampled line can be compared with a
// literal list of coordinates.
std::vector<TXY> Walk(const TMapArr<TRGBPoint>& pts) {
  std::vector<TXY> v;
  for (int i = 0; i < pts.GetCount(); ++i) v.emplace_back(pts.At(i).x, pts.At(i).y);
  return v;
}

TEST(BmpImg, StorageAndHeaderOfANewImage) {
  TGrey img(0, 0, 255);
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.GetHeight(), 0);
  EXPECT_EQ(img.Header().GetHandle(), nullptr);

  // A width of 5 is padded to a stride of 8, so three rows take 24 bytes. The header carries the
  // stride as its width, and its negative height marks the rows as stored top row first.
  img.Create(5, 3, 200);
  EXPECT_EQ(img.GetStride(), 8);
  EXPECT_EQ(img.GetCount(), 24);
  const BITMAPINFOHEADER& h = img.Header().GetInfo()->bmiHeader;
  EXPECT_EQ(h.biWidth, 8);
  EXPECT_EQ(h.biHeight, -3);
  EXPECT_EQ(h.biSizeImage, 24u);
  EXPECT_EQ(h.biBitCount, 8);
  // Every byte, filler columns included, holds the fill.
  const unsigned char* p = img.Lock();
  for (int i = 0; i < 24; ++i) EXPECT_EQ(p[i], 200) << i;

  // Stride counts pixels, not bytes: 7 columns pad to 8, and 8 pixels of 3 bytes over 2 rows make
  // 48 bytes.
  TColour c(7, 2, 0);
  EXPECT_EQ(c.GetStride(), 8);
  EXPECT_EQ(c.GetBytes(), 48u);
  EXPECT_EQ(c.Header().GetHandle(), nullptr);  // the constructor writes no header
  EXPECT_EQ(c.CountNonZero(), 0);
}

TEST(BmpImg, RowOrderFollowsTheHeaderHeight) {
  TGrey img = Numbered(4, 3);
  unsigned char* base = img.Lock();
  EXPECT_FALSE(img.IsBottomUp());
  EXPECT_EQ(img.Rows()[0], base);
  EXPECT_EQ(img.Rows()[2], base + 8);

  // No pixel moves here. The positive height only reverses the row table, so with a stride of 4
  // row 0 is now found at 2 * 4 = 8 bytes from the base.
  img.SetHeader(4, 3, 8);  // rows stored bottom row first
  EXPECT_TRUE(img.IsBottomUp());
  EXPECT_EQ(img.Rows()[0], base + 8);
  EXPECT_EQ(img.Rows()[2], base);
}

TEST(BmpImg, CopiesAreIndependent) {
  TColour a(0, 0, 255);
  a.Create(3, 2, 0);
  a.SetPixel(1, 1, TRGBPixel(10, 20, 30));
  TColour b(a);
  EXPECT_EQ(b.GetPixel(1, 1), TRGBPixel(10, 20, 30));
  EXPECT_NE(b.Lock(), a.Lock());
  // The palette follows the 40-byte BITMAPINFOHEADER in the same block. A pointer copied unchanged
  // from the source would still lead into the source's block, so the copy has to derive its own.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(b.Header().GetPalette()),
            reinterpret_cast<unsigned char*>(b.Header().GetInfo()) + 40);
  b.SetPixel(1, 1, TRGBPixel(0));
  EXPECT_EQ(a.GetPixel(1, 1), TRGBPixel(10, 20, 30));

  TColour c(0, 0, 255);
  // The target starts larger and with a header, so the assignment has to replace the size and
  // storage it already holds.
  c.Create(9, 9, 255);
  c = a;
  EXPECT_EQ(c.GetWidth(), 3);
  EXPECT_EQ(c.GetHeight(), 2);
  EXPECT_EQ(c.GetPixel(1, 1), TRGBPixel(10, 20, 30));

  // Assigning from an image without a header must also drop the block the target got from the
  // previous assignment.
  TColour noHeader(2, 2, 0);  // no header block
  c = noHeader;
  EXPECT_EQ(c.Header().GetHandle(), nullptr);

  std::unique_ptr<TImgPic> clone(a.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetPixel(1, 1), TRGBPixel(10, 20, 30));
}

TEST(BmpImg, PixelAccessOfBothInstances) {
  TGrey g(2, 2, 0);
  // Grey is the truncated mean of the channels: (255 + 255 + 254) / 3 = 254.67 becomes 254.
  // Reading it back gives a pixel with three equal channels.
  g.SetPixel(1, 0, TRGBPixel(255, 255, 254));  // grey value 254
  EXPECT_EQ(g.Rows()[0][1], 254);
  EXPECT_EQ(g.GetPixel(1, 0), TRGBPixel(254));

  TColour c(2, 2, 0);
  c.SetPixel(0, 1, TRGBPixel(1, 2, 3));
  EXPECT_EQ(c.Rows()[1][0].Red, 1);
  EXPECT_EQ(c.Rows()[1][0].Blue, 3);
}

TEST(BmpImg, AFailedAllocationLeavesAnEmptyImage) {
  TScriptedDialogsScope script;
  // The answer has to be queued before the failing Create, which raises the message box while it
  // runs.
  script->ExpectMessageBox(IDOK);
  TColour img(0, 0, 255);
  // This first allocation succeeds, so the checks below show that a later failure also gives up
  // the old size and storage.
  img.Create(4, 3, 0);
  // 65536 * 65536 is 2^32 pixels, more than a 32-bit int can count.
  img.Create(65536, 65536, 255);
  ASSERT_EQ(script->Calls().size(), 1u);
  EXPECT_EQ(script->LastCall().Caption, "Memory Error");
  EXPECT_EQ(img.GetWidth(), 0);
  EXPECT_EQ(img.GetHeight(), 0);
  EXPECT_EQ(img.Lock(), nullptr);
  // Everything acts as on an empty image.
  EXPECT_EQ(img.CountNonZero(), 0);
  img.Threshold(10, TRGBPixel(0), TRGBPixel(255));
  img.FlipVertical();
  img.Rotate90();
  img.DrawLine(0, 0, 10, 10, TRGBPixel(1));
  EXPECT_EQ(img.CreateBitmapHandle(), nullptr);
}

TEST(BmpImg, IsInsideLeavesOutColumnAndRowZero) {
  TGrey img(10, 6, 0);
  // For a 10 x 6 image the accepted range is columns 1 to 9 and rows 1 to 5, and the cases sit on
  // both sides of each limit.
  const struct { int x, y; bool in; } cases[] = {
      {0, 5, false}, {5, 0, false}, {1, 1, true}, {9, 1, true}, {9, 5, true},
      {10, 3, false}, {3, 6, false}, {-1, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(img.IsInside(c.x, c.y), c.in) << c.x << "," << c.y;
}

TEST(BmpImg, FlipsSwapOnlyTheVisiblePixels) {
  // The sizes cover a single line, an even count and an odd count whose middle line stays in
  // place. At width 5 the stride is 8, so a flip across the whole stride would bring a filler 255
  // into column 0.
  for (int w : {1, 2, 5}) {
    for (int h : {1, 2, 3}) {
      TGrey src = Numbered(w, h);
      TGrey v(src), hz(src);
      v.FlipVertical();
      hz.FlipHorizontal();
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(v.Rows()[y][x], src.Rows()[h - 1 - y][x]) << w << "x" << h;
          ASSERT_EQ(hz.Rows()[y][x], src.Rows()[y][w - 1 - x]) << w << "x" << h;
        }
      // The filler elements are left as they were.
      for (int y = 0; y < h; ++y)
        for (int x = w; x < src.GetStride(); ++x) ASSERT_EQ(hz.Rows()[y][x], 255);
    }
  }
}

TEST(BmpImg, QuarterTurns) {
  TGrey src = Numbered(3, 2);
  TGrey cw(src), ccw(src);
  cw.Rotate90();
  ccw.Rotate270();
  ASSERT_EQ(cw.GetWidth(), 2);
  ASSERT_EQ(cw.GetHeight(), 3);
  ASSERT_EQ(ccw.GetWidth(), 2);
  // Clockwise: the top-right pixel is the source's top-left.
  EXPECT_EQ(cw.Rows()[0][1], src.Rows()[0][0]);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Source pixel (2, 0), value 3, lands in column 1 of row 2 after the clockwise turn, and in
      // column 0 of row 0 after the counter-clockwise one.
      EXPECT_EQ(cw.Rows()[x][2 - 1 - y], src.Rows()[y][x]);
      EXPECT_EQ(ccw.Rows()[3 - 1 - x][y], src.Rows()[y][x]);
    }
  // After a turn the header has no block; the next exchange makes it.
  EXPECT_EQ(cw.Header().GetHandle(), nullptr);
  // With no block to read a height from, the rows count as top-down.
  EXPECT_FALSE(cw.IsBottomUp());

  TGrey back(cw);
  back.Rotate270();
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.Rows()[y][x], src.Rows()[y][x]);

  // A picture one column wide keeps its 1 x 10 shape instead of becoming 10 x 1.
  TGrey thin = Numbered(1, 10);
  thin.Rotate90();
  EXPECT_EQ(thin.GetWidth(), 1);
  EXPECT_EQ(thin.GetHeight(), 10);
}

TEST(BmpImg, CountAndThreshold) {
  TColour c(4, 1, 0);
  c.SetPixel(0, 0, TRGBPixel(0, 0, 1));  // grey value 0, yet not black
  c.SetPixel(1, 0, TRGBPixel(90, 90, 90));
  c.SetPixel(2, 0, TRGBPixel(100, 100, 101));
  // Counting looks at the channels and not at the grey value, so (0, 0, 1) is included and only
  // the fourth pixel is left out.
  EXPECT_EQ(c.CountNonZero(), 3);

  c.Threshold(100, TRGBPixel(1, 2, 3), TRGBPixel(200, 0, 0));
  EXPECT_EQ(c.GetPixel(0, 0), TRGBPixel(1, 2, 3));
  EXPECT_EQ(c.GetPixel(1, 0), TRGBPixel(1, 2, 3));
  EXPECT_EQ(c.GetPixel(2, 0), TRGBPixel(200, 0, 0));  // grey value 100 is not below 100

  TGrey g(3, 1, 0);
  g.Rows()[0][1] = 99;
  g.Rows()[0][2] = 100;
  // A grey image stores the replacement colours as their grey values: (30 + 30 + 31) / 3 gives 30
  // and (255 + 255 + 0) / 3 gives 170.
  g.Threshold(100, TRGBPixel(30, 30, 31), TRGBPixel(255, 255, 0));
  EXPECT_EQ(g.Rows()[0][0], 30);
  EXPECT_EQ(g.Rows()[0][1], 30);
  EXPECT_EQ(g.Rows()[0][2], 170);
}

// Grey image from rows of '#' (255) and '.' (0).
TGrey FromText(const std::vector<std::string>& rows) {
  // The width comes from the first row alone, so the list must not be empty and no later row may
  // be longer than the first.
  TGrey img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) img.Rows()[y][x] = rows[y][x] == '#' ? 255 : 0;
  return img;
}
std::vector<std::string> ToText(const TGrey& img) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.GetHeight(); ++y) {
    std::string r;
    for (int x = 0; x < img.GetWidth(); ++x) r += img.Rows()[y][x] ? '#' : '.';
    rows.push_back(r);
  }
  return rows;
}

TEST(BmpImg, RemoveInteriorKeepsOutlines) {
  // In a 3 x 3 block only the centre has set neighbours on all four edges, so exactly one pixel is
  // cleared.
  TGrey img = FromText({".....", ".###.", ".###.", ".###.", "....."});
  img.RemoveInterior();
  EXPECT_EQ(ToText(img), (std::vector<std::string>{".....", ".###.", ".#.#.", ".###.", "....."}));

  // Pixels on the image border are never cleared.
  TGrey full = FromText({"###", "###", "###"});
  full.RemoveInterior();
  EXPECT_EQ(ToText(full), (std::vector<std::string>{"###", "#.#", "###"}));
}

TEST(BmpImg, ClearWeakPixelsCountsNeighboursInTableOrder) {
  // Centre (2, 2): east, north, west, south set, north-east not: k = 4.
  const std::vector<std::string> pic = {".....", "..#..", ".###.", ".###.", "....."};
  // The count k is not simply the number of set neighbours: six of the eight round the centre are
  // set, yet n = 5 already clears it. A pixel stays while n is at most k, so 4 and 5 test the
  // boundary.
  const struct { int n; bool kept; } cases[] = {{0, true}, {4, true}, {5, false}, {8, false}};
  for (const auto& c : cases) {
    // The call changes the picture in place, so each limit needs a new one.
    TGrey img = FromText(pic);
    img.ClearWeakPixels(c.n);
    EXPECT_EQ(img.Rows()[2][2] != 0, c.kept) << c.n;
  }
  TGrey img = FromText(pic);
  img.ClearWeakPixels(0);
  EXPECT_EQ(ToText(img), pic);

  // A colour pixel counts as set by its grey value: (0, 0, 1) is not set.
  TColour c(3, 3, 255);
  c.SetPixel(2, 1, TRGBPixel(0, 0, 1));
  c.ClearWeakPixels(1);
  EXPECT_EQ(c.GetPixel(1, 1), TRGBPixel(0));
}

// Two end points and the exact pixels expected between them, in the order the walk must list them.
struct TLineCase {
  int x1, y1, x2, y2;
  std::vector<TXY> walk;
};

TEST(BmpImg, LinesWalkTheirPixels) {
  // A slanted line is listed from its left end: (4, 0) to (0, 2) starts at (0, 2), and its halfway
  // heights 1.5 and 0.5 become 1 and 0. In the steep line to (2, 5), x grows by 0.4 per row, so
  // 0.4, 0.8, 1.2 and 1.6 become 0, 1, 1 and 2.
  const TLineCase cases[] = {
      {5, 5, 5, 5, {{5, 5}}},
      {4, 0, 0, 2, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}, {2, 1}}},  // vertical keeps the caller's order
      {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      // starts outside: only the pixels inside, in walking order
      {-3, 1, 2, 1, {{0, 1}, {1, 1}, {2, 1}}},
      {-5, -5, -1, -1, {}},
  };
  for (const auto& c : cases) {
    TGrey img(8, 8, 0);
    TMapArr<TRGBPoint> pts;
    img.SampleLineInto(c.x1, c.y1, c.x2, c.y2, pts);
    EXPECT_EQ(Walk(pts), c.walk) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;

    img.DrawLine(c.x1, c.y1, c.x2, c.y2, TRGBPixel(90, 90, 93));
    // The background is 0 and the drawn grey is (90 + 90 + 93) / 3 = 91, so an equal count proves
    // that no pixel outside the walk was touched.
    EXPECT_EQ(img.CountNonZero(), static_cast<int>(c.walk.size()));
    for (const auto& p : c.walk) EXPECT_EQ(img.Rows()[p.second][p.first], 91);
  }
}

TEST(BmpImg, SampledLinesAreConnectedAndReachBothEnds) {
  // The fixed seed makes a failing line come back on the next run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 39);
  TColour img(40, 40, 0);
  for (int i = 0; i < 300; ++i) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    const TRGBPoints pts = img.SampleLine(x1, y1, x2, y2);
    ASSERT_GE(pts.GetCount(), 1);
    // SampleLine keeps the caller's direction even for slanted lines, unlike SampleLineInto, which
    // may start at the other end.
    EXPECT_EQ(TXY(pts.At(0).x, pts.At(0).y), TXY(x1, y1));
    const TRGBPoint& last = pts.At(pts.GetCount() - 1);
    EXPECT_EQ(TXY(last.x, last.y), TXY(x2, y2));
    // The longer axis advances one pixel per step, so (0, 0) to (2, 5) would give max(2, 5) + 1 =
    // 6 points.
    EXPECT_EQ(pts.GetCount(), std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
    for (int k = 1; k < pts.GetCount(); ++k) {
      ASSERT_LE(std::abs(pts.At(k).x - pts.At(k - 1).x), 1);
      ASSERT_LE(std::abs(pts.At(k).y - pts.At(k - 1).y), 1);
    }
  }
}

TEST(BmpImg, SampleLineRunsInTheCallersDirection) {
  TGrey img(20, 10, 0);
  // Each pixel in row 5 holds its own column number, so a sampled colour reveals which pixel it
  // was read from.
  for (int x = 0; x < 20; ++x) img.Rows()[5][x] = static_cast<unsigned char>(x);
  const TRGBPoints back = img.SampleLine(10, 5, 2, 5);
  const TRGBPoints fwd = img.SampleLine(2, 5, 10, 5);
  ASSERT_EQ(back.GetCount(), 9);
  ASSERT_EQ(fwd.GetCount(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(back.At(i).x, 10 - i);
    EXPECT_EQ(back.At(i).Color, TRGBPixel(static_cast<unsigned char>(10 - i)));
    EXPECT_EQ(fwd.At(i).x, 2 + i);
  }
  EXPECT_EQ(img.SampleLine(-10, -10, -2, -3).GetCount(), 0);
}

TEST(BmpImg, RadialLinesRunOutwardToTheEdge) {
  TGrey img(100, 60, 0);
  TRGBObjects objects;
  ASSERT_EQ(img.SampleRadialLines(50, 30, 4, objects), 4);
  // The rays are a quarter turn apart, in the order +x, +y, -x, -y with y pointing down.
  const TXY ends[4] = {{99, 30}, {50, 59}, {0, 30}, {50, 0}};
  for (int i = 0; i < 4; ++i) {
    const TRGBObject& o = objects.At(i);
    EXPECT_EQ(TXY(o.At(0).x, o.At(0).y), TXY(50, 30)) << i;
    const TRGBPoint& last = o.At(o.GetCount() - 1);
    // The -y ray's end is truncated to (49, -30); its part inside stays in column 50.
    EXPECT_EQ(TXY(last.x, last.y), ends[i]) << i;
  }
  // Both end pixels count: columns 50 to 99 make 50 points, and columns 50 down to 0 make 51.
  EXPECT_EQ(objects.At(0).GetCount(), 50);
  EXPECT_EQ(objects.At(2).GetCount(), 51);

  // A centre outside the image: only the rays that cross it, only their inside parts.
  ASSERT_EQ(img.SampleRadialLines(-10, 30, 4, objects), 1);
  EXPECT_EQ(objects.At(0).At(0).x, 0);
  // The ray reaches 60 pixels from its centre, here from column -10 to column 50, so the part
  // inside is columns 0 to 50.
  EXPECT_EQ(objects.At(0).GetCount(), 51);

  // Asking for no rays still empties the list of the earlier result.
  EXPECT_EQ(img.SampleRadialLines(50, 30, 0, objects), 0);
  EXPECT_EQ(objects.GetCount(), 0);
}

TEST(BmpImg, ResizingKeepsTheContent) {
  TGrey img = Numbered(10, 4);
  // Widening changes the stride from 12 to 20, so each row has to be moved to a new offset and the
  // added columns must read 255.
  img.SetWidth(20);
  ASSERT_EQ(img.GetWidth(), 20);
  ASSERT_EQ(img.GetHeight(), 4);
  EXPECT_EQ(img.Header().GetInfo()->bmiHeader.biWidth, 20);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(img.Rows()[y][x], x < 10 ? 10 * y + x + 1 : 255) << x << "," << y;

  img.SetHeight(2);
  ASSERT_EQ(img.GetHeight(), 2);
  // The value 10 * 1 + 3 + 1 = 14 shows that the row kept its place after the cut.
  EXPECT_EQ(img.Rows()[1][3], 14);
  img.SetWidth(3);
  EXPECT_EQ(img.GetWidth(), 3);
  EXPECT_EQ(img.Rows()[1][2], 13);

  TGrey empty(0, 0, 255);
  empty.SetWidth(5);
  EXPECT_EQ(empty.GetWidth(), 5);
  EXPECT_EQ(empty.GetHeight(), 0);
}

TEST(BmpImg, GreyOnlyMembers) {
  TGrey img(5, 2, 0);
  const unsigned char row[5] = {1, 50, 99, 100, 250};
  img.SetRow(1, row);
  EXPECT_EQ(img.Rows()[1][4], 250);
  // Column 5 is the first filler byte of a row with stride 8, so a copy of the whole stride would
  // show here.
  EXPECT_EQ(img.Rows()[1][5], 0);  // no byte beyond the width
  img.Binarize(100);
  const unsigned char want[5] = {0, 0, 0, 255, 255};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(img.Rows()[1][x], want[x]);

  // The image came from the sizing constructor and has no header yet. This call makes one with
  // top-down rows and a palette that maps an index to the same grey.
  img.SetGrayHeader();
  EXPECT_EQ(img.Header().GetInfo()->bmiHeader.biHeight, -2);
  EXPECT_EQ(img.Header().GetPalette()[77].rgbGreen, 77);
}

TEST(BmpImg, LinkPixels) {
  // A diagonal chain: (1, 3) has neighbours (0, 4) and (2, 2), both diagonal.
  TGrey img = FromText({".....", "...#.", "..#..", ".#...", "#...."});
  // Its two neighbours, (3, 1) and (1, 3), touch it only at corners, which is enough for a link.
  EXPECT_TRUE(img.IsLinkPixel(2, 2));
  EXPECT_FALSE(img.IsLinkPixel(0, 4));  // one neighbour only
  // From (1, 3): east and the others are empty; north-east (direction 1) is a link pixel.
  EXPECT_EQ(img.NextLinkDirection(1, 3), 1);
  EXPECT_EQ(img.NextLinkDirection(0, 4), 1);  // (1, 3) is a link pixel
  // A pixel inside a filled block has more than two edge neighbours; a
  // corner of the block has two.
  TGrey block = FromText({"###", "###", "###"});
  EXPECT_FALSE(block.IsLinkPixel(1, 1));
  // The middle of a side still has three edge neighbours, one above the limit of two.
  EXPECT_FALSE(block.IsLinkPixel(2, 1));
  EXPECT_TRUE(block.IsLinkPixel(2, 0));
  // East comes first, but (2, 1) is no link pixel, so the search goes on to the corner in
  // direction 1.
  EXPECT_EQ(block.NextLinkDirection(1, 1), 1);
  TGrey lone = FromText({"...", ".#.", "..."});
  EXPECT_EQ(lone.NextLinkDirection(1, 1), -1);
}

}  // namespace

namespace {
// The row tables of an image point at its own rows, top-down and bottom-up,
// whatever the header's order, and survive every pixel byte being written
// (tables kept beside the pixels must not overlap them).
void ExpectOwnRowTables(TGrey& img, const char* how) {
  // The fill has to come before the tables are read, or an overlap between table and pixels would
  // go unnoticed. The image must have at least one row and one column.
  img.Fill(0xAB);
  const unsigned char* base = img.At(0);
  ASSERT_NE(base, nullptr) << how;
  unsigned char** rows = img.Rows();
  const int h = img.GetHeight(), stride = img.GetStride();
  for (int i = 0; i < h; ++i) {
    // With 3 rows of stride 8 the top-down offsets are 0, 8, 16 and the bottom-up ones 16, 8, 0. A
    // failed assertion leaves only this helper, and the calling test carries on.
    ASSERT_EQ(img.TopDownRows()[i], base + static_cast<ptrdiff_t>(i) * stride) << how << " row " << i;
    ASSERT_EQ(img.BottomUpRows()[i], base + static_cast<ptrdiff_t>(h - 1 - i) * stride) << how;
  }
  EXPECT_EQ(rows[h - 1][img.GetWidth() - 1], 0xAB) << how;
}
}  // namespace

TEST(BmpImg, EveryWayOfMakingAnImageGivesItsOwnRowTables) {
  // Odd widths (filler bytes), one row, and a tall narrow picture.
  for (const auto& [w, h] : {std::pair{5, 3}, {640, 480}, {13, 1}, {1, 1000}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    TGrey made(w, h, 255);
    ExpectOwnRowTables(made, ("constructor " + size).c_str());
    TGrey created;
    created.Create(w, h, 0);
    ExpectOwnRowTables(created, ("Create " + size).c_str());
    {
      TGrey source = Numbered(w, h);
      TGrey copy(source);
      TGrey assigned(2, 2, 0);
      assigned = source;
      // Row pointers copied from the source as they were would now lead to storage the source has
      // given up, while the bases of the two copies lie elsewhere.
      source.Create(1, 1, 0);  // the source's storage is gone
      ExpectOwnRowTables(copy, ("copy " + size).c_str());
      ExpectOwnRowTables(assigned, ("assignment " + size).c_str());
    }
    // Starting from a 3 x 3 image makes Reshape replace existing tables, whereas TakeShape below
    // starts from an empty one.
    TGrey reshaped(3, 3, 0);
    ASSERT_TRUE(reshaped.Reshape(w, h));
    ExpectOwnRowTables(reshaped, ("Reshape " + size).c_str());
    TGrey shaped;
    ASSERT_TRUE(shaped.TakeShape(made));
    ExpectOwnRowTables(shaped, ("TakeShape " + size).c_str());
  }
}
