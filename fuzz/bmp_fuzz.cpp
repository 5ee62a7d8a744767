// Windows bitmap files.
#include "fuzz/fuzz.h"
#include "fuzz/image_fuzz.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/graphics.h"
#include "platform/win32/bmpfile.h"

std::vector<std::string> FuzzSeeds() {
  RGBQUAD colours[256];
  // The cast keeps i * 7 modulo 256, so 37 gives 259 - 256 = 3.
  for (int i = 0; i < 256; ++i)
    colours[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 0};
  std::vector<std::string> seeds;
  // Bitmap rows are padded to 4 bytes: 5 pixels of 8 bits take 8 bytes, 7 pixels of 24 bits take
  // 24 instead of 21.
  for (HBITMAP dib : {FuzzDib(5, 3, 8), FuzzDib(7, 4, 24), FuzzDib(3, 3, 8, colours), FuzzDib(1, 1, 24)}) {
    FUZZ_CHECK(dib);
    const std::vector<std::uint8_t> file = EncodeBmp(dib);
    seeds.emplace_back(file.begin(), file.end());
    DeleteObject(dib);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  HBITMAP dib = DecodeBmp(data, size, &why);
  if (!dib) {
    // The bitmap class refuses the file too, and keeps its picture.
    static const std::string path = FuzzTempPath(".bmp");
    FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    TBitmap b;
    // A known 4 x 2 picture goes in first, so the checks below can tell that the failed load kept
    // it.
    b.SetHandle(FuzzDib(4, 2, 24));
    HBITMAP before = b.Handle();
    bool refused = false;
    // Only EInvalidGraphic counts as a refusal; another exception leaves the function and ends the
    // run.
    try {
      b.LoadFromFile(path);
    } catch (const EInvalidGraphic&) {
      refused = true;
    }
    FUZZ_CHECK(refused);
    FUZZ_CHECK(b.Handle() == before && b.Width() == 4 && b.Height() == 2);
    return 0;
  }
  const std::vector<std::uint8_t> file = EncodeBmp(dib);
  FUZZ_CHECK(!file.empty());
  HBITMAP back = DecodeBmp(file.data(), file.size(), &why);
  FUZZ_CHECK(back);
  FUZZ_CHECK(SameDib(dib, back));
  DeleteObject(back);
  DeleteObject(dib);
  return 0;
}
