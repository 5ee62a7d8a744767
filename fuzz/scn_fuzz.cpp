// The calibration file (.scn): a refused file leaves the held tables as
// they were, an accepted one saves and reads back the same.
#include <sstream>

#include "fuzz/fuzz.h"
#include "imaging/imgtabs.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"

namespace {

// Reads the input over a set of tables with known contents and compares what SaveTable writes
// before and after. When the input is accepted, the saved form is loaded into an empty set, which
// must save the same bytes.
TBmp24 Pattern(int w, int h) {
  TBmp24 p(w, h, 0);
  // The mask keeps each channel in a byte: x = 1, y = 2 gives (59, 147, 3), while x = 7, y = 0 has
  // 259 for the first channel and wraps to 3.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.Rows()[y][x] = TRGBPixel((x * 37 + y * 11) & 255, (x * 5 + y * 71) & 255, (x + y) & 255);
  return p;
}

void AddLinear(TImgTabs& tabs, int w, int h, float rx, float ry) {
  TImgTab* t = tabs.AddTable();
  t->Picture = Pattern(w, h);
  t->SetResolution(rx, ry);
}

std::string Saved(TImgTabs& tabs) {
  std::ostringstream os;
  FUZZ_CHECK(tabs.SaveTable(os) == 1);
  return os.str();
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  TImgTabs empty;
  seeds.push_back(Saved(empty));
  TImgTabs one;
  AddLinear(one, 6, 6, 0.5f, 0.25f);
  one.Threshold = 123;
  one.GridCellSize = 2.5f;
  seeds.push_back(Saved(one));
  TImgTabs two;
  AddLinear(two, 8, 5, 0.1f, 0.2f);
  AddLinear(two, 4, 7, 0.3f, 0.2f);
  two.SetMapPos(1, 2, 7.5f, -3, 1);
  seeds.push_back(Saved(two));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TImgTabs held;
  AddLinear(held, 5, 4, 0.1f, 0.2f);
  held.Threshold = 99;
  held.GridCellSize = 4;
  const std::string before = Saved(held);
  std::istringstream is(bytes);
  if (held.LoadTable(is) != 1) {
    FUZZ_CHECK_EQ(Saved(held), before);
    return 0;
  }
  // The input's own bytes are not compared with this; only the saved form has to be stable.
  const std::string first = Saved(held);
  TImgTabs again;
  std::istringstream back(first);
  // This set starts empty, so the second save depends on the file and not on the held table.
  FUZZ_CHECK(again.LoadTable(back) == 1);
  FUZZ_CHECK_EQ(Saved(again), first);
  return 0;
}
