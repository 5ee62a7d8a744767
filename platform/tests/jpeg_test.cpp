/*
 * Tests JPEG saving and loading by painting a small gradient, passing it through files, and
 * comparing the decoded pixels with the painted ones. The usual path runs from a TBitmap through
 * Assign into a TJPEGImage, then SaveToFile, then a second image or a TPicture that loads the
 * file. JPEG is lossy, so pixel checks allow a small difference per channel instead of asking for
 * equality. Failure tests first give the target a known picture, so that a refused load can be
 * shown to leave it in place.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/tests/bitmap_files.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "platform/vcl/jpeg.h"

namespace {

// A smooth picture that JPEG keeps well.
void Paint(TBitmap& b, int w, int h, bool grey) {
  b.SetPixelFormat(grey ? pf8bit : pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Scales x to a byte without overflow: at w = 64 the last column gives 63 * 255 / 64 = 251,
      // so the ramp stops just short of 255.
      const auto v = std::uint8_t(x * 255 / w);
      b.Canvas()->SetPixel(x, y, grey ? RGB(v, v, v) : RGB(v, std::uint8_t(y * 255 / h), 128));
    }
}

// Returns the largest difference found in one colour channel of one pixel, not an average, so a
// single bad pixel is enough to fail a test. Both canvases must cover w by h pixels.
int MaxDifference(TCanvas* a, TCanvas* b, int w, int h) {
  int worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TColor p = a->Pixel(x, y), q = b->Pixel(x, y);
      worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(q)), std::abs(GetGValue(p) - GetGValue(q)),
                        std::abs(GetBValue(p) - GetBValue(q))});
    }
  return worst;
}

// Removes the const from the image's own bitmap, so a test can reach its canvas and even paint
// into it without going through Assign.
TBitmap* Decoded(TJPEGImage& j) { return const_cast<TBitmap*>(j.Bitmap()); }

}  // namespace

using JpegFile = TPictureFileTest;

TEST_F(JpegFile, ColourAndGreyRoundTripThroughLibjpeg) {
  for (bool grey : {false, true}) {
    TBitmap b;
    Paint(b, 64, 40, grey);
    TJPEGImage jpeg;
    jpeg.Assign(&b);
    // Quality takes effect when the file is saved, so it has to be set before SaveToFile; setting
    // it after Assign is early enough.
    jpeg.CompressionQuality = 95;
    EXPECT_EQ(jpeg.Width(), 64);
    const std::string path = Path(grey ? "grey.jpg" : "colour.jpg");
    jpeg.SaveToFile(path);

    TJPEGImage back;
    back.LoadFromFile(path);
    ASSERT_EQ(back.Width(), 64);
    ASSERT_EQ(back.Height(), 40);
    EXPECT_EQ(back.Bitmap()->PixelFormat(), grey ? pf8bit : pf24bit);
    // Eight steps out of 255 leaves room for the rounding and colour conversion of a lossy codec
    // at quality 95.
    EXPECT_LE(MaxDifference(b.Canvas(), Decoded(back)->Canvas(), 64, 40), 8) << grey;
  }
}

TEST_F(JpegFile, QualityChangesTheFileAndIdentifyReadsIt) {
  TBitmap b;
  Paint(b, 96, 64, false);
  // Puts a black dot on every third pixel of the diagonal. Such sharp edges cost many bytes at
  // high quality and are largely dropped at low quality, which separates the two file sizes.
  for (int y = 0; y < 64; y += 3) b.Canvas()->SetPixel(y, y, clBlack);  // some detail
  TJPEGImage jpeg;
  jpeg.Assign(&b);
  jpeg.CompressionQuality = 10;
  jpeg.SaveToFile(Path("low.jpg"));
  jpeg.CompressionQuality = 95;
  jpeg.SaveToFile(Path("high.jpg"));
  EXPECT_LT(ReadBytes(Path("low.jpg")).size(), ReadBytes(Path("high.jpg")).size());

  // The size comparison above needs no outside tool, so it has already run when the rest is
  // skipped.
  if (access("/usr/bin/identify", X_OK) != 0) GTEST_SKIP() << "ImageMagick identify is not available";
  std::string out;
  ASSERT_TRUE(RunCommand("/usr/bin/identify -format '%m %w %h %[colorspace] %Q' '" + Path("high.jpg") + "'", &out));
  EXPECT_EQ(out, "JPEG 96 64 sRGB 95");

  TBitmap grey;
  Paint(grey, 8, 8, true);
  // Reuses the image that held the colour picture: the new file must be grey with the new size,
  // with nothing carried over.
  jpeg.Assign(&grey);
  jpeg.SaveToFile(Path("grey.jpg"));
  ASSERT_TRUE(RunCommand("/usr/bin/identify -format '%w %h %[colorspace]' '" + Path("grey.jpg") + "'", &out));
  EXPECT_EQ(out, "8 8 Gray");
}

TEST_F(JpegFile, DamagedJpegIsRefusedAndTheImageKept) {
  TBitmap b;
  Paint(b, 48, 48, false);
  TJPEGImage good;
  good.Assign(&b);
  good.SaveToFile(Path("good.jpg"));
  const auto bytes = ReadBytes(Path("good.jpg"));

  // A grey file declaring 65500 x 16000 pixels (just below the largest
  // picture): refused before any picture is allocated, since no file this
  // short can hold them.
  TBitmap g;
  Paint(g, 16, 16, true);
  TJPEGImage grey;
  grey.Assign(&g);
  grey.SaveToFile(Path("grey.jpg"));
  std::vector<std::uint8_t> huge = ReadBytes(Path("grey.jpg"));
  // Looks for the baseline frame header, FF C0. After the marker come two length bytes and one
  // precision byte, then height at +5 and width at +7, high byte first: 16000 becomes 3E 80 and
  // 65500 becomes FF DC. The bound i + 8 keeps the writes inside the file.
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 16000 >> 8, huge[i + 6] = 16000 & 0xFF;
      huge[i + 7] = 65500 >> 8, huge[i + 8] = 65500 & 0xFF;
      break;
    }
  std::string why;
  EXPECT_EQ(DecodeJpeg(huge.data(), huge.size(), &why), nullptr);
  EXPECT_NE(why.find("too short for its 65500x16000 pixels"), std::string::npos) << why;

  // The cuts go from nearly everything to very little. Dropping 40 bytes removes the two-byte end
  // marker and also some picture data, which is why that file must fail while the one without its
  // marker loads.
  struct { const char* Name; std::vector<std::uint8_t> File; } cases[] = {
      {"huge size in a short file", huge},
      {"empty", {}},
      {"not a jpeg", std::vector<std::uint8_t>(500, 0x42)},
      {"header only", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 20)},
      {"cut in half", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))},
      {"last scan bytes missing", std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 40)},
  };
  for (const auto& c : cases) {
    WriteBytes(Path("bad.jpg"), c.File);
    TJPEGImage j;
    // A 5 by 7 picture differs in size from the test files, and comparing the handle as well shows
    // that the bitmap was not swapped for another one.
    Paint(*Decoded(j), 5, 7, false);
    HBITMAP before = j.Bitmap()->Handle();
    EXPECT_THROW(j.LoadFromFile(Path("bad.jpg")), EInvalidGraphic) << c.Name;
    EXPECT_EQ(j.Bitmap()->Handle(), before) << c.Name;
    EXPECT_EQ(j.Width(), 5) << c.Name;
  }
  // Only the end marker missing: every pixel is there, so the file loads.
  WriteBytes(Path("noend.jpg"), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 2));
  TJPEGImage noEnd;
  EXPECT_NO_THROW(noEnd.LoadFromFile(Path("noend.jpg")));
  EXPECT_EQ(noEnd.Width(), 48);

  TJPEGImage missing;
  // An absent file is reported as a file error, not as a bad graphic. The same image, still empty,
  // then refuses to save and must not leave a file behind.
  EXPECT_THROW(missing.LoadFromFile(Path("missing.jpg")), EFOpenError);
  EXPECT_THROW(missing.SaveToFile(Path("empty.jpg")), EInvalidGraphic);
  EXPECT_FALSE(std::filesystem::exists(Path("empty.jpg")));
}

TEST_F(JpegFile, PictureChoosesTheCodecByExtension) {
  TBitmap b;
  Paint(b, 16, 8, false);
  b.SaveToFile(Path("a.bmp"));
  TJPEGImage j;
  j.Assign(&b);
  j.SaveToFile(Path("a.jpg"));
  // The directory name ends in .jpg but the file in it has no extension, so looking for the last
  // dot in the whole path would choose the wrong codec.
  std::filesystem::create_directory(Path("set.jpg"));
  std::filesystem::copy_file(Path("a.bmp"), Path("set.jpg/picture"));
  for (const char* name : {"A.JPEG", "b.Jpg", "c.jpeg"}) std::filesystem::copy_file(Path("a.jpg"), Path(name));
  for (const char* name : {"d.jpe", "e.BMP", "noext"}) std::filesystem::copy_file(Path("a.bmp"), Path(name));

  struct { const char* Name; bool Jpeg; } cases[] = {
      {"A.JPEG", true}, {"b.Jpg", true},  {"c.jpeg", true},          {"d.jpe", false},
      {"e.BMP", false}, {"noext", false}, {"set.jpg/picture", false},
  };
  for (const auto& c : cases) {
    TPicture p;
    ASSERT_NO_THROW(p.LoadFromFile(Path(c.Name))) << c.Name;
    EXPECT_EQ(dynamic_cast<TJPEGImage*>(p.Graphic()) != nullptr, c.Jpeg) << c.Name;
    EXPECT_EQ(p.Width(), 16);
    EXPECT_EQ(p.Height(), 8);
  }

  // A bitmap file named .jpg is refused; the picture keeps what it had.
  std::filesystem::copy_file(Path("a.bmp"), Path("wrong.jpg"));
  TPicture p;
  p.LoadFromFile(Path("a.bmp"));
  TGraphic* before = p.Graphic();
  EXPECT_THROW(p.LoadFromFile(Path("wrong.jpg")), EInvalidGraphic);
  // The same pointer, not merely an equal picture, shows that the old graphic was kept.
  EXPECT_EQ(p.Graphic(), before);
}

TEST_F(JpegFile, JpegPictureDrawsOntoABitmapCanvas) {
  TBitmap b;
  Paint(b, 32, 24, false);
  TJPEGImage j;
  j.Assign(&b);
  j.CompressionQuality = 95;
  j.SaveToFile(Path("p.jpg"));

  // Loaded through an image's picture, drawn onto a 24-bit top-down DIB.
  TImage image;
  int refreshed = 0;
  image.OnRefresh = [&] { ++refreshed; };
  image.Picture()->LoadFromFile(Path("p.jpg"));
  TBitmap target;
  target.SetHandle(NewDib(image.Picture()->Width(), -image.Picture()->Height(), 24));
  target.Canvas()->Draw(0, 0, image.Picture()->Graphic());
  EXPECT_LE(MaxDifference(b.Canvas(), target.Canvas(), 32, 24), 8);
  image.Refresh();
  // Exactly one call, so loading the picture did not fire OnRefresh by itself.
  EXPECT_EQ(refreshed, 1);

  // Asking a JPEG picture for its bitmap replaces the graphic with an empty bitmap.
  TBitmap* asBitmap = image.Picture()->Bitmap();
  EXPECT_TRUE(asBitmap->Empty());
  EXPECT_EQ(image.Picture()->Graphic(), asBitmap);

  // A picture holds its own copy of a graphic it is given.
  TPicture copy;
  copy.Assign(&j);
  // Emptying the source after the copy would also empty the copy if the two shared one picture.
  j.Assign(nullptr);
  EXPECT_EQ(copy.Width(), 32);
  TBitmap fromJpeg;
  fromJpeg.Assign(copy.Graphic());  // a bitmap takes a JPEG's picture
  EXPECT_EQ(fromJpeg.Width(), 32);
  EXPECT_EQ(fromJpeg.PixelFormat(), pf24bit);
}
