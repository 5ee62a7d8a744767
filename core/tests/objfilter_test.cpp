/*
 * Draws small pictures from text, runs the object filters on them in grey and in colour, and
 * compares the outcome with expected text. Text gives '?' for a pixel that is neither full white
 * nor black, so a comparison checks both which objects survive and that survivors are painted
 * white and the rest black. Pixels belong to one object when they touch by a side or a corner. The
 * filters change the image in place, so each case builds a fresh one.
 */
#include "core/image/objfilter.h"

#include "core/image/bmp24.h"
#include "core/image/img.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pictures drawn as text: '#' set, '.' clear.
TImg Grey(const std::vector<std::string>& rows, unsigned char set = 90) {
  // The first row sets the width, so there must be at least one row and no later row may be
  // shorter.
  TImg img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) img.Rows()[y][x] = rows[y][x] == '#' ? set : 0;
  return img;
}

// Set pixels in varied colours of non-zero grey; clear ones of grey 0 but
// not all black.
TBmp24 Colour(const std::vector<std::string>& rows) {
  // One channel grows with x, so neighbours within an object differ in colour: objects have to be
  // joined by non-zero grey, not by equal colour. That channel is a byte, so x must stay below
  // 255.
  TBmp24 img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.Rows()[y][x] = rows[y][x] == '#' ? TRGBPixel(static_cast<unsigned char>(1 + x), 2, 0)
                                           : TRGBPixel(0, static_cast<unsigned char>(x % 3), 0);
  return img;
}

// White on near-black, as a thresholded colour picture is: inverting it
// swaps the two sides.
TBmp24 WhiteOnBlack(const std::vector<std::string>& rows) {
  // Clear pixels carry 0 to 2 in one channel, which a filter has to turn into pure black before
  // Text reads them as '.'.
  TBmp24 img(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x)
      img.Rows()[y][x] = rows[y][x] == '#' ? TRGBPixel(255, 255, 255) : TRGBPixel(0, static_cast<unsigned char>(x % 3), 0);
  return img;
}

// Grey draws set pixels as 90 by default, so a survivor that was kept but not painted 255 comes
// back as '?' and fails the comparison.
std::vector<std::string> Text(const TImg& img) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.GetHeight(); ++y) {
    std::string r;
    for (int x = 0; x < img.GetWidth(); ++x) {
      const unsigned char v = img.Rows()[y][x];
      r += v == 255 ? '#' : v == 0 ? '.' : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::string> Text(const TBmp24& img) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.GetHeight(); ++y) {
    std::string r;
    for (int x = 0; x < img.GetWidth(); ++x) {
      const TRGBPixel p = img.Rows()[y][x];
      r += p == TRGBPixel(255, 255, 255) ? '#' : p == TRGBPixel(0, 0, 0) ? '.' : '?';
    }
    rows.push_back(r);
  }
  return rows;
}

// Areas 10 (2 x 5) and 20 (4 x 5 with a diagonal pixel joined), and 3.
const std::vector<std::string> kTwoObjects = {
    "##.....####.",
    "##.....####.",
    "##.....####.",
    "##.....###..",
    "##.....####.",
    "...........#",
    "#.#.#.......",
};
// The pixel in column 11 of row 5 touches the big object only at a corner, through column 10 of
// row 4, so it stays only if diagonals join.
const std::vector<std::string> kLargestOnly = {
    ".......####.",
    ".......####.",
    ".......####.",
    ".......###..",
    ".......####.",
    "...........#",
    "............",
};

TEST(ObjectFilters, KeepLargestObjectLeavesOnlyTheLargest) {
  TImg grey = Grey(kTwoObjects);
  EXPECT_EQ(grey.KeepLargestObject(), 1);
  EXPECT_EQ(Text(grey), kLargestOnly);
  TBmp24 colour = Colour(kTwoObjects);
  EXPECT_EQ(colour.KeepLargestObject(), 1);
  EXPECT_EQ(Text(colour), kLargestOnly);
}

TEST(ObjectFilters, KeepLargestObjectClearsPicturesOfSmallObjects) {
  // The largest object here has 3 pixels, in the top left corner, against 20 in the picture above.
  // Even that one is cleared and the call still returns 1, so the result does not tell whether an
  // object was kept.
  const std::vector<std::string> small = {"##...#", "#.....", "....##", "#....."};
  const std::vector<std::string> clear(4, "......");
  TImg grey = Grey(small);
  EXPECT_EQ(grey.KeepLargestObject(), 1);
  EXPECT_EQ(Text(grey), clear);
  TBmp24 colour = Colour(small);
  EXPECT_EQ(colour.KeepLargestObject(), 1);
  EXPECT_EQ(Text(colour), clear);
}

// A closed frame around a closed ring, with a loose pair of pixels below. That makes three set
// objects and three clear areas, none touching another of its own kind.
const std::vector<std::string> kFrame = {
    "##########",
    "#........#",
    "#.####...#",
    "#.#..#...#",
    "#.####...#",
    "#........#",
    "##########",
    "..........",
    "...##.....",
};

TEST(ObjectFilters, KeepObjectAtKeepsTheAreaUnderThePoint) {
  struct TCase {
    const char* name;
    int x, y;
    std::vector<std::string> want;
  };
  // The point is given as column, then row. In the last case (0, 8) is clear, and its area is the
  // whole of row 7 plus what the loose pair leaves of row 8, hence "###..#####".
  const TCase cases[] = {
      {"on the frame", 0, 0,
       {"##########", "#........#", "#........#", "#........#", "#........#", "#........#", "##########",
        "..........", ".........."}},
      {"on the inner ring", 3, 2,
       {"..........", "..........", "..####....", "..#..#....", "..####....", "..........", "..........",
        "..........", ".........."}},
      // A clear pixel: the picture is inverted and the clear area that holds
      // the pixel is kept.
      {"inside the frame", 7, 3,
       {"..........", ".########.", ".#....###.", ".#....###.", ".#....###.", ".########.", "..........",
        "..........", ".........."}},
      {"inside the ring", 3, 3,
       {"..........", "..........", "..........", "...##.....", "..........", "..........", "..........",
        "..........", ".........."}},
      {"outside the frame", 0, 8,
       {"..........", "..........", "..........", "..........", "..........", "..........", "..........",
        "##########", "###..#####"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Inverting swaps the sides of a thresholded picture (0 and 255).
    TImg grey = Grey(kFrame, 255);
    EXPECT_EQ(grey.KeepObjectAt(c.x, c.y), 1);
    EXPECT_EQ(Text(grey), c.want);
    // WhiteOnBlack and not Colour, because the cases on a clear pixel need values that change
    // sides when inverted.
    TBmp24 colour = WhiteOnBlack(kFrame);
    EXPECT_EQ(colour.KeepObjectAt(c.x, c.y), 1);
    EXPECT_EQ(Text(colour), c.want);
  }
}

TEST(ObjectFilters, KeepObjectAtOffThePictureChangesNothing) {
  // One step beyond each edge: the picture is 10 x 9, so column 10 and row 9 are the first ones
  // outside.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {10, 0}, {0, 9}}) {
    TImg grey = Grey(kFrame);
    EXPECT_EQ(grey.KeepObjectAt(x, y), 0);
    EXPECT_EQ(grey.CountNonZero(), Grey(kFrame).CountNonZero());
    // Still 90 and not 255: the call returns before it paints anything.
    EXPECT_EQ(grey.Rows()[0][0], 90);
    TBmp24 colour = Colour(kFrame);
    EXPECT_EQ(colour.KeepObjectAt(x, y), 0);
    // Colour gives column 0 the value 1 + 0 = 1 in its first channel, so this is the pixel as
    // drawn.
    EXPECT_EQ(colour.Rows()[0][0], TRGBPixel(1, 2, 0));
  }
  // With no pixels at all, even (0, 0) lies off the picture.
  TImg empty;
  EXPECT_EQ(empty.KeepObjectAt(0, 0), 0);
}

TEST(ObjectFilters, KeepObjectsInAreaKeepsExactlyThatRange) {
  // Areas 5, 4, 5, 1, 9.
  const std::vector<std::string> objects = {
      "###...##..#.....",
      ".#....##..#.....",
      ".#........#.....",
      "..........##...#",
      "##.##...........",
      "#####...........",
  };
  struct TCase {
    int min, max, count;
    std::vector<std::string> want;
  };
  // Both ends of the range are included: 5..5 keeps the two objects of 5 pixels, 1..4 those of 4
  // and 1, and 6..9 the one of 9. A range that fits no object returns 0 and leaves the picture
  // black.
  const TCase cases[] = {
      {5, 5, 2,
       {"###.......#.....", ".#........#.....", ".#........#.....", "..........##....", "................",
        "................"}},
      {1, 4, 2,
       {"......##........", "......##........", "................", "...............#", "................",
        "................"}},
      {6, 9, 1,
       {"................", "................", "................", "................", "##.##...........",
        "#####..........."}},
      {10, 100, 0, std::vector<std::string>(6, "................")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
    TImg grey = Grey(objects);
    // The result is the number of objects kept, unlike that of KeepLargestObject.
    EXPECT_EQ(grey.KeepObjectsInArea(c.min, c.max), c.count);
    EXPECT_EQ(Text(grey), c.want);
    TBmp24 colour = Colour(objects);
    EXPECT_EQ(colour.KeepObjectsInArea(c.min, c.max), c.count);
    EXPECT_EQ(Text(colour), c.want);
  }
}

// A call through the base class pointer must reach the grey image's own filter. Only the three
// single pixels of the bottom row have area 1, as the one in row 5 belongs to the big object by
// its corner, so 3 objects and 3 pixels remain.
TEST(ObjectFilters, PicturesReachedThroughTheirInterfaceUseTheirFilters) {
  TImg grey = Grey(kTwoObjects);
  TImgPic* pic = &grey;
  EXPECT_EQ(pic->KeepObjectsInArea(1, 1), 3);
  EXPECT_EQ(grey.CountNonZero(), 3);
}

}  // namespace
