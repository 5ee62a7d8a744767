// The image record (IMG files), read as grey and as colour.
#include <sstream>

#include "fuzz/fuzz.h"
#include "fuzz/image_fuzz.h"

namespace {

// The components follow the column, the row and both, so pixel (1, 1) gets 40, 30, 0 and swapped
// axes change the picture. The casts wrap: column 7 gives 280 - 256 = 24.
TBmp24 Pattern(int w, int h) {
  TBmp24 b(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, TRGBPixel(std::uint8_t(x * 40), std::uint8_t(y * 30), std::uint8_t(x ^ y)));
  return b;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{16, 2}}) {
    std::ostringstream os;
    WriteRgbImage(os, Pattern(w, h));
    FUZZ_CHECK(os.good());
    seeds.push_back(os.str());
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Not empty, so that a refused read which resized or overwrote the image is noticed.
  const TImg greyBefore(3, 2, 77);
  TImg grey = greyBefore;
  std::istringstream gs(bytes);
  // Tests fail() and not good(), since a record that ends exactly at the end of the bytes may set
  // eofbit without being refused.
  const bool greyOk = !ReadGrayImage(gs, grey).fail();
  if (!greyOk) FUZZ_CHECK(SamePixels(grey, greyBefore));

  const TBmp24 colourBefore = Pattern(2, 3);
  TBmp24 colour = colourBefore;
  // A second stream over the same bytes, as the grey read has used up the first.
  std::istringstream cs(bytes);
  const bool colourOk = !ReadRgbImage(cs, colour).fail();
  if (!colourOk) {
    FUZZ_CHECK(SamePixels(colour, colourBefore));
    // This holds one way only: a record the colour reader accepts may still be refused as grey.
    FUZZ_CHECK(!greyOk);  // what the grey reader takes, the colour reader takes too
    return 0;
  }
  if (greyOk) {
    // A grey record: equal components, the grey values.
    FUZZ_CHECK(grey.GetWidth() == colour.GetWidth() && grey.GetHeight() == colour.GetHeight());
    for (int y = 0; y < grey.GetHeight(); ++y)
      for (int x = 0; x < grey.GetWidth(); ++x) FUZZ_CHECK(grey.GetPixel(x, y) == colour.GetPixel(x, y));
  }
  std::ostringstream os;
  WriteRgbImage(os, colour);
  FUZZ_CHECK(os.good());
  TBmp24 back = colourBefore;
  std::istringstream again(os.str());
  FUZZ_CHECK(!ReadRgbImage(again, back).fail());
  FUZZ_CHECK(SamePixels(back, colour));
  return 0;
}
