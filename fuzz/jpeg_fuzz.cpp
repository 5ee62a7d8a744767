// JPEG files.
#include "fuzz/fuzz.h"
#include "fuzz/image_fuzz.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/jpeg.h"

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  // JPEG codes blocks of 8x8 pixels: 8x8 fills one exactly, while 17x9 and 1x1 leave partly filled
  // blocks at the edges.
  for (HBITMAP dib : {FuzzDib(8, 8, 8), FuzzDib(17, 9, 24), FuzzDib(1, 1, 24)}) {
    FUZZ_CHECK(dib);
    for (int quality : {10, 90}) {
      std::vector<std::uint8_t> file;
      FUZZ_CHECK(EncodeJpeg(dib, quality, &file, nullptr));
      seeds.emplace_back(file.begin(), file.end());
    }
    DeleteObject(dib);
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string why;
  HBITMAP dib = DecodeJpeg(data, size, &why);
  if (!dib) {
    // A refusal has to come with a reason. The same bytes then go through TJPEGImage, which must
    // refuse them too and keep its picture.
    FUZZ_CHECK(!why.empty());
    static const std::string path = FuzzTempPath(".jpg");
    FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
    TJPEGImage j;
    HBITMAP before = nullptr;
    {
      TBitmap b;
      b.SetHandle(FuzzDib(4, 2, 24));
      j.Assign(&b);
      // Taken from j and compared after b is gone, so j has to keep its bitmap without b.
      before = j.Bitmap()->Handle();
    }
    bool refused = false;
    try {
      j.LoadFromFile(path);
    } catch (const EInvalidGraphic&) {
      refused = true;
    }
    FUZZ_CHECK(refused);
    FUZZ_CHECK(j.Bitmap()->Handle() == before && j.Width() == 4 && j.Height() == 2);
    return 0;
  }
  // JPEG is lossy: what was read saves and reads back at its size and depth.
  std::vector<std::uint8_t> file;
  FUZZ_CHECK(EncodeJpeg(dib, 90, &file, &why));
  HBITMAP back = DecodeJpeg(file.data(), file.size(), &why);
  FUZZ_CHECK(back);
  const TRasterView p = dib->View(), q = back->View();
  // Pixels are not compared.
  FUZZ_CHECK(p.Width == q.Width && p.Height == q.Height && p.BitCount == q.BitCount);
  // Both handles are released for each accepted input, or they would pile up over a long run.
  DeleteObject(back);
  DeleteObject(dib);
  return 0;
}
