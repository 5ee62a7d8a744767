#include "core/image/morphology.h"

#include "core/image/bmp24.h"
#include "core/image/img.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// A picture held as rows, as the image classes hand them over.
template <class T>
struct TRaster {
  int W, H;
  std::vector<T> px;
  std::vector<T*> rows;
  TRaster(int w, int h) : W(w), H(h), px(static_cast<size_t>(w) * h) {
    for (int y = 0; y < h; ++y) rows.push_back(px.data() + static_cast<size_t>(y) * w);
  }
  TRaster(const TRaster& o) : TRaster(o.W, o.H) { px = o.px; }
  T& at(int x, int y) { return rows[y][x]; }
};

unsigned GreyOf(unsigned char v) { return v; }
unsigned GreyOf(const TRGBPixel& p) { return p.GetGray(); }

// The filter as the rule states it: centres in scan order, every pixel of a
// centre's square compared with the centre's original value and replaced
// when it is strictly beaten.
template <class T>
void Reference(TRaster<T>& img, int r, bool takeMax) {
  if (r <= 0) return;
  const TRaster<T> copy(img);
  for (int cy = r; cy < img.H - r; ++cy)
    for (int cx = r; cx < img.W - r; ++cx) {
      const T c = copy.px[static_cast<size_t>(cy) * img.W + cx];
      for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
          T& p = img.at(x, y);
          if (takeMax ? GreyOf(p) < GreyOf(c) : GreyOf(p) > GreyOf(c)) p = c;
        }
    }
}

void Filter(TRaster<unsigned char>& img, int r, bool takeMax) {
  GreyMaxMinFilter(img.rows.data(), img.W, img.H, r, takeMax);
}
void Filter(TRaster<TRGBPixel>& img, int r, bool takeMax) {
  RgbMaxMinFilter(img.rows.data(), img.W, img.H, r, takeMax);
}

struct TSize {
  int w, h;
};
// Widths one past and one short of the vector widths (16, 32, 64 bytes) find
// a vectorised pass that misses or overruns the last columns; 2r + 1 = 51
// takes the window doubling through five levels.
const TSize kSizes[] = {{1, 1},   {2, 3},   {3, 3},   {5, 4},    {7, 7},    {13, 9},
                        {31, 17}, {64, 40}, {301, 23}, {33, 21}, {63, 70}, {129, 53}};
const int kRadii[] = {0, 1, 2, 3, 5, 10, 25};

TEST(Morphology, GreyMatchesTheCentreByCentreRule) {
  std::mt19937 rng(7);
  for (const auto& s : kSizes)
    for (int r : kRadii)
      for (bool takeMax : {true, false})
        for (int levels : {2, 256}) {  // binary pictures and full grey range
          TRaster<unsigned char> img(s.w, s.h);
          for (auto& p : img.px) p = static_cast<unsigned char>(rng() % levels * (255 / (levels - 1)));
          TRaster<unsigned char> want(img);
          Reference(want, r, takeMax);
          Filter(img, r, takeMax);
          ASSERT_EQ(img.px, want.px) << s.w << "x" << s.h << " r=" << r << " max=" << takeMax;
        }
}

TEST(Morphology, ColourTakesTheFirstCentreOfTheWinningGrey) {
  // Few grey values, each carried by several colours, so that ties between
  // centres and with the pixel itself are everywhere.
  const TRGBPixel palette[] = {TRGBPixel(0, 0, 0),    TRGBPixel(30, 0, 0),   TRGBPixel(0, 30, 0),
                               TRGBPixel(0, 0, 30),   TRGBPixel(10, 10, 10), TRGBPixel(90, 0, 0),
                               TRGBPixel(0, 0, 90),   TRGBPixel(30, 30, 30), TRGBPixel(255, 0, 0),
                               TRGBPixel(85, 85, 85), TRGBPixel(255, 255, 255)};
  std::mt19937 rng(11);
  for (const auto& s : kSizes)
    for (int r : kRadii)
      for (bool takeMax : {true, false})
        for (bool fullRange : {false, true}) {
          TRaster<TRGBPixel> img(s.w, s.h);
          for (auto& p : img.px) {
            if (fullRange)
              p = TRGBPixel(rng() % 256, rng() % 256, rng() % 256);
            else
              p = palette[rng() % std::size(palette)];
          }
          TRaster<TRGBPixel> want(img);
          Reference(want, r, takeMax);
          Filter(img, r, takeMax);
          for (size_t i = 0; i < img.px.size(); ++i)
            ASSERT_TRUE(img.px[i] == want.px[i])
                << s.w << "x" << s.h << " r=" << r << " max=" << takeMax << " at " << i % s.w
                << "," << i / s.w;
        }
}

TEST(Morphology, SinglePixelGrowsToItsSquareAndShrinksBack) {
  TRaster<unsigned char> img(9, 9);
  img.at(4, 4) = 255;
  Filter(img, 1, true);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(img.at(x, y), (x >= 3 && x <= 5 && y >= 3 && y <= 5) ? 255 : 0) << x << "," << y;
  Filter(img, 1, false);
  // Centres of the 3 x 3 square's edge still see black neighbours, so only
  // the middle survives.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(img.at(x, y), (x == 4 && y == 4) ? 255 : 0);
}

TEST(Morphology, BorderBandOnlyTakesCentresInside) {
  // A bright pixel in the corner is no centre for r = 1: it neither spreads
  // nor is it lowered by a dark centre that does not reach it... except by
  // centre (1, 1), which does.
  TRaster<unsigned char> img(5, 5);
  img.at(0, 0) = 200;
  Filter(img, 1, true);
  EXPECT_EQ(img.at(0, 0), 200);
  EXPECT_EQ(img.at(1, 0), 0);
  EXPECT_EQ(img.at(1, 1), 0);
  Filter(img, 1, false);
  EXPECT_EQ(img.at(0, 0), 0);  // centre (1, 1) is 0 and reaches the corner

  // An image without a single centre is left as it is.
  TRaster<unsigned char> thin(2, 50);
  thin.at(0, 10) = 9;
  Filter(thin, 1, true);
  EXPECT_EQ(thin.at(0, 9), 0);
  EXPECT_EQ(thin.at(1, 10), 0);
}

// Through the images: the filters see the picture's rows (row 0 at the top)
// whatever order the storage keeps them in, and reach the images through the
// picture interface.
template <class Image, class T>
void CheckImage(bool bottomUp, int r, bool takeMax, std::mt19937& rng) {
  const int w = 23, h = 17;
  Image img(w, h, 0);
  if (bottomUp) img.SetHeader(w, h, Image::BitsPerPixel());  // rows stored bottom row first
  ASSERT_EQ(img.IsBottomUp(), bottomUp);
  TRaster<T> want(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sparse bright spots, so that position errors show.
      const TRGBPixel c = rng() % 9 == 0 ? TRGBPixel(rng() % 256, rng() % 256, rng() % 256)
                                         : TRGBPixel(rng() % 40);
      img.SetPixel(x, y, c);
      if constexpr (std::is_same_v<T, unsigned char>)
        want.at(x, y) = c.GetGray();
      else
        want.at(x, y) = c;
    }
  Reference(want, r, takeMax);
  TImgPic* pic = &img;
  if (takeMax)
    pic->Dilate(r);
  else
    pic->Erode(r);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TRGBPixel expect;
      if constexpr (std::is_same_v<T, unsigned char>)
        expect = TRGBPixel(want.at(x, y));
      else
        expect = want.at(x, y);
      ASSERT_TRUE(pic->GetPixel(x, y) == expect) << x << "," << y << " r=" << r;
    }
}

TEST(Morphology, ImagesFilterTheirPictureRows) {
  std::mt19937 rng(5);
  for (bool bottomUp : {false, true})
    for (int r : {1, 3})
      for (bool takeMax : {true, false}) {
        CheckImage<TImg, unsigned char>(bottomUp, r, takeMax, rng);
        CheckImage<TBmp24, TRGBPixel>(bottomUp, r, takeMax, rng);
      }
  // An empty image takes any radius.
  TImg empty;
  empty.Dilate(3);
  TBmp24 emptyColour;
  emptyColour.Erode(3);
  EXPECT_EQ(empty.GetWidth(), 0);
}

}  // namespace
