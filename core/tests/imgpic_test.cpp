/*
 * Checks saving, loading, exchanging and resizing of TBmpImg pictures against small computed
 * patterns. ColourPattern and GreyPattern build an image whose pixels follow from their position;
 * a test sends it through a file, bitmap, canvas or image control and compares the Pixels lists of
 * both ends. The file tests share a fixture that gives each test its own temporary folder. Several
 * of them also look at the raw bytes, so that a writer and a reader with the same mistake cannot
 * hide it from each other.
 */
#include "core/image/imgpic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/image/bmpimg.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/picture.h"
#include "platform/win32/bmpfile.h"

namespace {

namespace fs = std::filesystem;
using TGrey = TBmpImg<unsigned char>;
using TColour = TBmpImg<TRGBPixel>;

// The value depends on the position in each channel, so swapped axes or channels show up. (4, 2)
// gives red 163, green 107 and blue 19; larger products wrap at 256, so x = 7 gives red 283 - 256
// = 27.
TRGBPixel ColourAt(int x, int y) {
  return TRGBPixel(static_cast<unsigned char>(40 * x + 3), static_cast<unsigned char>(50 * y + 7),
                   static_cast<unsigned char>(x * y + 11));
}
TColour ColourPattern(int w, int h) {
  TColour img(0, 0, 255);
  img.Create(w, h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(x, y, ColourAt(x, y));
  return img;
}
// Fills the image through Rows() where ColourPattern goes through SetPixel. The largest value in a
// 7 x 3 picture is 6 * 31 + 2 * 17 + 2 = 222, so nothing wraps at the sizes of the round-trip
// test.
TGrey GreyPattern(int w, int h) {
  TGrey img(0, 0, 255);
  img.Create(w, h, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.Rows()[y][x] = static_cast<unsigned char>(x * 31 + y * 17 + 2);
  return img;
}

// Lists the visible pixels from left to right, top row first, whatever the storage order, and
// leaves filler bytes out. The list carries no shape: a 2 x 3 and a 3 x 2 image can give equal
// lists, so width or height needs its own check where it matters.
template <class T>
std::vector<TRGBPixel> Pixels(const TBmpImg<T>& img) {
  std::vector<TRGBPixel> v;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) v.push_back(img.GetPixel(x, y));
  return v;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, so
// callers check the size before they index into the result.
std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
// Each char goes through uint8_t first: where char is signed, a byte of 0xFF would otherwise widen
// to 0xFFFFFFFF and overwrite the higher bytes. The caller must make sure that off + 3 lies inside
// the string.
std::int32_t Le32(const std::string& s, size_t off) {
  return static_cast<std::int32_t>(std::uint32_t(std::uint8_t(s[off])) |
                                   std::uint32_t(std::uint8_t(s[off + 1])) << 8 |
                                   std::uint32_t(std::uint8_t(s[off + 2])) << 16 |
                                   std::uint32_t(std::uint8_t(s[off + 3])) << 24);
}

// Output of a python3 script run with the Debian interpreter, or nothing
// when it or PIL is missing.
bool RunPython(const std::string& script, std::string* out) {
  if (access("/usr/bin/python3", X_OK) != 0) return false;
  if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) return false;
  // The script stands between single quotes for the shell, so a single quote inside it ends the
  // script text. The caller uses this to append file names as arguments.
  const std::string cmd = "/usr/bin/python3 -c '" + script + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  std::string text;
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  // A script that ends with an error counts as no output at all; *out is assigned only after a
  // zero exit status and keeps its old value on each failing path.
  if (pclose(p) != 0) return false;
  *out = text;
  return true;
}

// Gives every test a folder of its own. The process id and the test name are both part of the
// folder name, so tests running at the same time in separate processes do not overwrite or remove
// each other's files.
class TImgPicFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() /
           ("meskora_imgpic_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  std::string Write(const std::string& name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to a reader.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  fs::path FDir;
};

TEST(HasExtension, ComparesTheLastExtensionOfTheFileName) {
  // The extension is passed in upper case with its dot, while the name may use any case. Both
  // slash and backslash end a folder name: in the "C:\\set.jpg\\abc" case the last dot belongs to
  // the folder, so the file has no extension.
  const struct { const char* name; const char* ext; bool want; } cases[] = {
      {"a.jpg", ".JPG", true},
      {"C:\\pic\\A.JpEg", ".JPEG", true},
      {"dir/a.b.jpg", ".JPG", true},
      {"a.jpe", ".JPG", false},
      {"a.jpg.bmp", ".JPG", false},
      {"C:\\set.jpg\\abc", ".JPG", false},  // a dot in a folder name does not count
      {"set.jpg/abc", ".JPG", false},
      {"noext", ".JPG", false},
      {"a.jpgx", ".JPG", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasExtension(c.name, c.ext), c.want) << c.name;
}

// Bitmap files keep every width without filler columns, rows bottom row
// first, and load back into top-down images.
TEST_F(TImgPicFiles, BitmapFilesRoundTripAtEveryWidth) {
  // Widths 1 to 7 meet every remainder of the four-byte row rule in both formats. Colour rows of
  // 3, 6, 9 and 12 bytes need 1, 2, 3 and 0 bytes of padding, and grey rows of 1 to 4 bytes need
  // 3, 2, 1 and 0.
  for (int w = 1; w <= 7; ++w) {
    for (int h : {1, 3}) {
      const std::string gname = Path("g" + std::to_string(w) + ".bmp");
      const std::string cname = Path("c" + std::to_string(w) + ".BMP");
      const TGrey grey = GreyPattern(w, h);
      const TColour colour = ColourPattern(w, h);
      ASSERT_EQ(const_cast<TGrey&>(grey).SaveToFile(gname), 1);
      ASSERT_EQ(const_cast<TColour&>(colour).SaveToFile(cname), 1);

      for (const auto& [name, bits] : {std::pair{gname, 8}, std::pair{cname, 24}}) {
        const std::string f = ReadAll(name);
        // The file header takes 14 bytes and the info header 40, so this check also keeps the
        // fixed offsets read below inside the string.
        ASSERT_GE(f.size(), 54u);
        EXPECT_EQ(f.substr(0, 2), "BM");
        EXPECT_EQ(Le32(f, 18), w) << name;  // the visible width, no filler columns
        EXPECT_EQ(Le32(f, 22), h) << name;  // positive: bottom row first
        // The bit count is a 16-bit field at offset 28; its low byte is enough for 8 and 24.
        EXPECT_EQ(f[28], bits);
      }
      // The file's first row is the picture's bottom row.
      const std::string cf = ReadAll(cname);
      // Offset 10 of the file header tells where the pixel data begins. A 24-bit pixel is stored
      // blue, green, red, which puts red two bytes after blue.
      const size_t off = static_cast<size_t>(Le32(cf, 10));
      const TRGBPixel bottomLeft = ColourAt(0, h - 1);
      EXPECT_EQ(std::uint8_t(cf[off]), bottomLeft.Blue);
      EXPECT_EQ(std::uint8_t(cf[off + 2]), bottomLeft.Red);

      // The images start without a size, so the dimensions checked below can only come from the
      // files.
      TGrey g2(0, 0, 255);
      TColour c2(0, 0, 255);
      ASSERT_EQ(g2.LoadFromFile(gname), 1);
      ASSERT_EQ(c2.LoadFromFile(cname), 1);
      EXPECT_EQ(g2.GetWidth(), w);
      EXPECT_EQ(c2.GetHeight(), h);
      EXPECT_FALSE(c2.IsBottomUp());
      EXPECT_EQ(Pixels(g2), Pixels(grey)) << w << "x" << h;
      EXPECT_EQ(Pixels(c2), Pixels(colour)) << w << "x" << h;
    }
  }
}

// Rows are written where they lie, each with its padding: a tall picture has
// more pieces than one gathered write takes, and the file must still hold
// every row once, in order, as the copying encoder lays them out.
TEST_F(TImgPicFiles, TallPicturesAreWrittenWholeRowByRow) {
  // Rows of 3 and 7 pixels take 9 and 21 bytes and need three bytes of padding each; 640 pixels
  // take 1920 bytes and need none.
  for (const int w : {3, 7, 640}) {
    const TColour img = ColourPattern(w, 1500);
    const std::string name = Path("tall" + std::to_string(w) + ".bmp");
    ASSERT_EQ(const_cast<TColour&>(img).SaveToFile(name), 1);
    // Collects the row addresses from the top down, because the reference encoder gets a list of
    // row pointers and not the image. The image must outlive these pointers.
    std::vector<const std::uint8_t*> top;
    for (int y = 0; y < img.GetHeight(); ++y)
      top.push_back(reinterpret_cast<const std::uint8_t*>(const_cast<TColour&>(img).Rows()[y]));
    const std::vector<std::uint8_t> want = EncodeBmpRows(w, 1500, 24, nullptr, 0, 0, top.data(), 3);
    const std::string got = ReadAll(name);
    // The sizes must agree before memcmp runs, since it reads want.size() bytes from both buffers.
    ASSERT_EQ(got.size(), want.size()) << w;
    EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size()), 0) << w;
  }
}

// 24-bit files are read straight into the picture's rows; that must leave
// every byte of the storage (filler included) as decoding the file does,
// for files stored bottom row first and top row first.
TEST_F(TImgPicFiles, ColourFilesReadStraightIntoTheRowsAsDecoded) {
  for (int w = 1; w <= 9; ++w) {
    for (int h : {1, 4}) {
      const std::string up = Path("up" + std::to_string(w) + "_" + std::to_string(h) + ".bmp");
      ASSERT_EQ(ColourPattern(w, h).SaveToFile(up), 1);
      // The same picture top row first: height negated, rows reversed.
      std::string f = ReadAll(up);
      // Rounds the row length up to a multiple of four: for w = 5, (15 + 3) / 4 * 4 = 16, which is
      // 15 pixel bytes and one of padding.
      const size_t off = static_cast<size_t>(Le32(f, 10)), row = (3 * w + 3) / 4 * 4;
      std::string down = f.substr(0, off);
      // Row 0 of the file is the bottom of the picture, so copying from row h - 1 down to 0 puts
      // the top row first. Each row moves together with its padding.
      for (int r = h - 1; r >= 0; --r) down += f.substr(off + r * row, row);
      const std::int32_t neg = -h;
      // The height field sits at offset 22. The copy uses the machine's own byte order, which
      // matches the file's on a little-endian machine.
      std::memcpy(&down[22], &neg, 4);
      const std::string top = Write("down" + std::to_string(w) + "_" + std::to_string(h) + ".bmp", down);
      for (const std::string& name : {up, top}) {
        TColour direct(0, 0, 255), decoded(0, 0, 255);
        ASSERT_EQ(direct.LoadFromFile(name), 1) << name;
        // The qualified name calls TImgPic's own loader instead of the one TBmpImg would choose,
        // so the same file is loaded along two paths and the results can be compared.
        ASSERT_EQ(decoded.TImgPic::LoadFromFile(name), 1) << name;
        EXPECT_EQ(Pixels(direct), Pixels(ColourPattern(w, h))) << name;
        // Equal storage sizes come first, because the next line compares that many bytes from both
        // images.
        ASSERT_EQ(direct.GetBytes(), decoded.GetBytes()) << name;
        EXPECT_EQ(std::memcmp(direct.At(0), decoded.At(0), direct.GetBytes()), 0) << name;
        EXPECT_EQ(direct.IsBottomUp(), decoded.IsBottomUp()) << name;
      }
    }
  }
}

TEST_F(TImgPicFiles, ABottomUpImageSavesTheSamePicture) {
  TColour img = ColourPattern(5, 3);
  // Make the storage bottom-up: reverse the memory rows, then flip the header.
  TColour flipped(img);
  flipped.FlipVertical();
  // The positive height marks the storage as bottom-up. The rows were just reversed in memory, so
  // the two reversals cancel and GetPixel must return the same picture as before, which the Pixels
  // check below confirms ahead of saving.
  flipped.SetHeader(5, 3, 24);
  ASSERT_TRUE(flipped.IsBottomUp());
  ASSERT_EQ(Pixels(flipped), Pixels(img));
  ASSERT_EQ(flipped.SaveToFile(Path("up.bmp")), 1);
  TColour back(0, 0, 255);
  ASSERT_EQ(back.LoadFromFile(Path("up.bmp")), 1);
  EXPECT_EQ(Pixels(back), Pixels(img));
}

TEST_F(TImgPicFiles, TheExtensionChoosesJpeg) {
  TColour img(16, 8, 0);
  // The colour edge lies at x = 8, on the border between two 8 x 8 JPEG blocks. The pixels sampled
  // later, at x = 2 and x = 13, keep clear of it, so a tolerance of 12 is enough.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) img.SetPixel(x, y, x < 8 ? TRGBPixel(200, 30, 40) : TRGBPixel(20, 90, 220));
  const struct { const char* name; bool jpeg; } cases[] = {
      {"a.jpg", true}, {"b.JPEG", true}, {"c.Jpg", true}, {"d.jpe", false}, {"e.bmp", false},
      {"noext", false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(img.SaveToFile(Path(c.name)), 1) << c.name;
    const std::string f = ReadAll(Path(c.name));
    ASSERT_GE(f.size(), 2u);
    // A JPEG stream starts with the bytes FF D8 and a bitmap file with BM. The ".jpe" name and the
    // name without an extension are expected to give bitmaps.
    EXPECT_EQ(f.substr(0, 2), c.jpeg ? std::string("\xFF\xD8") : std::string("BM")) << c.name;

    TColour back(0, 0, 255);
    // Loading by the same name must pick the matching decoder, also for the names that fell back
    // to the bitmap format.
    ASSERT_EQ(back.LoadFromFile(Path(c.name)), 1) << c.name;
    ASSERT_EQ(back.GetWidth(), 16);
    ASSERT_EQ(back.GetHeight(), 8);
    // JPEG is lossy: the two colour halves stay near their colours.
    const TRGBPixel l = back.GetPixel(2, 4), r = back.GetPixel(13, 4);
    EXPECT_NEAR(l.Red, 200, 12) << c.name;
    EXPECT_NEAR(l.Blue, 40, 12) << c.name;
    EXPECT_NEAR(r.Blue, 220, 12) << c.name;
    EXPECT_NEAR(r.Green, 90, 12) << c.name;
  }
}

TEST_F(TImgPicFiles, WrittenFilesReadWithAnIndependentReader) {
  TColour colour = ColourPattern(5, 3);
  TGrey grey = GreyPattern(7, 2);
  ASSERT_EQ(colour.SaveToFile(Path("c.bmp")), 1);
  ASSERT_EQ(grey.SaveToFile(Path("g.bmp")), 1);
  ASSERT_EQ(colour.SaveToFile(Path("c.jpg")), 1);
  // The script prints a line with format, size and mode for each file, and for bitmaps a second
  // line with all pixels, row by row from the top. JPEG pixels are left out because they are only
  // close to the source.
  const std::string script =
      "from PIL import Image\n"
      "import sys\n"
      "for n in sys.argv[1:]:\n"
      "  im = Image.open(n)\n"
      "  print(im.format, im.size[0], im.size[1], im.mode)\n"
      "  if im.format == \"BMP\":\n"
      "    im = im.convert(\"RGB\")\n"
      "    print(\" \".join(\"%d,%d,%d\" % im.getpixel((x, y)) for y in range(im.size[1]) for x in range(im.size[0])))\n";
  std::string out;
  // RunPython adds the outer quotes, so these pieces close the script's quote and open one for
  // each path. Python sees three arguments, and the last path is closed by RunPython's own final
  // quote.
  if (!RunPython(script + "' '" + Path("c.bmp") + "' '" + Path("g.bmp") + "' '" + Path("c.jpg"),
                 &out))
    GTEST_SKIP() << "/usr/bin/python3 with PIL is not available";
  std::istringstream in(out);
  std::string line;
  // Takes the next line of the output, so the calls must follow the order in which the files were
  // passed. Both the stream and the line buffer are shared with the code around it.
  auto expectPixels = [&](const auto& img) {
    std::getline(in, line);
    std::istringstream px(line);
    for (int y = 0; y < img.GetHeight(); ++y)
      for (int x = 0; x < img.GetWidth(); ++x) {
        std::string rgb;
        px >> rgb;
        const TRGBPixel p = img.GetPixel(x, y);
        EXPECT_EQ(rgb, std::to_string(p.Red) + "," + std::to_string(p.Green) + "," +
                           std::to_string(p.Blue))
            << x << "," << y;
      }
  };
  std::getline(in, line);
  EXPECT_EQ(line, "BMP 5 3 RGB");
  expectPixels(colour);
  std::getline(in, line);
  // The reader may report an 8-bit bitmap as plain grey (L) or as a palette image (P). Either is
  // accepted, since the script converts to RGB before printing pixels.
  EXPECT_TRUE(line == "BMP 7 2 L" || line == "BMP 7 2 P") << line;
  expectPixels(grey);
  std::getline(in, line);
  EXPECT_EQ(line, "JPEG 5 3 RGB");
}

TEST_F(TImgPicFiles, DamagedFilesAreRefusedAndTheImageKept) {
  TColour good = ColourPattern(9, 5);
  ASSERT_EQ(good.SaveToFile(Path("good.bmp")), 1);
  ASSERT_EQ(good.SaveToFile(Path("good.jpg")), 1);
  const std::string bmp = ReadAll(Path("good.bmp"));
  const std::string jpg = ReadAll(Path("good.jpg"));
  std::string huge = bmp;
  // Together with the untouched zero top byte this gives a width of 0x007F7F7F, or 8355711: still
  // positive, so a sign check alone does not refuse it. The height is changed in the same way.
  huge[18] = huge[19] = huge[20] = 0x7F;  // width far beyond the bytes the file holds
  huge[22] = huge[23] = huge[24] = 0x7F;
  std::string badSig = bmp;
  badSig[0] = 'X';
  // Thirty bytes end inside the 54-byte headers, while half of the bitmap ends inside its rows.
  // The last case is a whole bitmap under a .jpg name: its refusal shows that the name, not the
  // content, chooses the decoder.
  const struct { const char* name; std::string bytes; } cases[] = {
      {"half.bmp", bmp.substr(0, bmp.size() / 2)},
      {"header.bmp", bmp.substr(0, 30)},
      {"empty.bmp", ""},
      {"sig.bmp", badSig},
      {"huge.bmp", huge},
      {"half.jpg", jpg.substr(0, jpg.size() / 2)},
      {"start.jpg", jpg.substr(0, 20)},
      {"bmpdata.jpg", bmp},
  };
  for (const auto& c : cases) {
    const std::string name = Write(c.name, c.bytes);
    // A 3 x 2 image differs in size from the 9 x 5 files, so a loader that resizes before it has
    // checked the whole file would be noticed.
    TColour img = ColourPattern(3, 2);
    EXPECT_THROW(img.LoadFromFile(name), std::runtime_error) << c.name;
    EXPECT_EQ(img.GetWidth(), 3) << c.name;
    EXPECT_EQ(Pixels(img), Pixels(ColourPattern(3, 2))) << c.name;
  }
  TGrey img = GreyPattern(2, 2);
  EXPECT_THROW(img.LoadFromFile(Path("missing.bmp")), std::runtime_error);
  EXPECT_EQ(Pixels(img), Pixels(GreyPattern(2, 2)));
}

TEST_F(TImgPicFiles, NothingIsWrittenWithoutANameOrPixels) {
  TColour img = ColourPattern(2, 2);
  // A missing name and a missing picture are reported by a return value of 0, while a write that
  // fails throws.
  EXPECT_EQ(img.SaveToFile(""), 0);
  TColour empty(0, 0, 255);
  EXPECT_EQ(empty.SaveToFile(Path("e.bmp")), 0);
  EXPECT_FALSE(fs::exists(Path("e.bmp")));
  // A failed write is the class library's error: a folder stands where the
  // file would go.
  fs::create_directories(FDir / "taken.bmp" / "inside");
  EXPECT_THROW(img.SaveToFile(Path("taken.bmp")), std::runtime_error);
  // The inner folder keeps taken.bmp from being empty, so neither a plain remove nor a rename over
  // it could clear the way. It must still be there after the failed save.
  EXPECT_TRUE(fs::is_directory(FDir / "taken.bmp" / "inside"));
  // Missing parent folders are not created; the save fails instead, here on the JPEG path.
  EXPECT_THROW(img.SaveToFile(Path("no/such/folder/a.jpg")), std::runtime_error);
}

TEST(ImgPicExchange, BitmapsGetTheVisibleWidth) {
  // A 24-bit row of 5 pixels needs a byte of padding and one of 8 pixels needs none. In both cases
  // the bitmap must report the picture's own width.
  for (int w : {5, 8}) {
    TColour img = ColourPattern(w, 3);
    TBitmap bitmap;
    ASSERT_EQ(img.ToBitmap(&bitmap), 1);
    ASSERT_NE(bitmap.Handle(), nullptr);
    EXPECT_EQ(bitmap.Width(), w);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Canvas()->Pixel(w - 1, 2),
              RGB(ColourAt(w - 1, 2).Red, ColourAt(w - 1, 2).Green, ColourAt(w - 1, 2).Blue));

    TColour back(0, 0, 255);
    ASSERT_EQ(back.LoadBitmap(&bitmap), 1);
    EXPECT_EQ(Pixels(back), Pixels(img));
  }
  TColour empty(0, 0, 255);
  TBitmap bitmap;
  EXPECT_EQ(empty.ToBitmap(&bitmap), 0);
  TColour img = ColourPattern(2, 2);
  // A null argument gives 0 and no exception, and the image keeps its pixels, as the comparison at
  // the end shows.
  EXPECT_EQ(img.ToBitmap(nullptr), 0);
  EXPECT_EQ(img.DrawOnCanvas(nullptr, 0, 0), 0);
  EXPECT_EQ(img.LoadBitmapHandle(nullptr), 0);
  EXPECT_EQ(Pixels(img), Pixels(ColourPattern(2, 2)));
}

TEST(ImgPicExchange, HandlesDescribeTheStorage) {
  // After a quarter turn the header is gone; the handle makes it again.
  TGrey img = GreyPattern(3, 6);
  img.Rotate90();
  ASSERT_EQ(img.Header().GetHandle(), nullptr);
  HBITMAP h = img.CreateBitmapHandle();
  ASSERT_NE(h, nullptr);
  BITMAP bm{};
  ASSERT_GE(GetObject(h, sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 6);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 8);
  // CreateBitmapHandle also rebuilt the image's header. The negative height means that the top row
  // comes first in memory.
  EXPECT_EQ(img.Header().GetInfo()->bmiHeader.biHeight, -3);
  TGrey back(0, 0, 255);
  // The handle must stay alive until its pixels have been read; the test then deletes it itself.
  ASSERT_EQ(back.FromBitmapHandle(h), 1);
  EXPECT_EQ(Pixels(back), Pixels(img));
  DeleteObject(h);

  // A header left from another size is rewritten rather than trusted.
  TColour c = ColourPattern(4, 2);
  // Allocate takes the rows before the columns: the bitmap below is 8 wide and 4 high. The header
  // still described 4 x 2 at this point.
  c.Allocate(4, 8, 9);
  HBITMAP h2 = c.CreateBitmapHandle();
  ASSERT_NE(h2, nullptr);
  ASSERT_GE(GetObject(h2, sizeof bm, &bm), 24);
  EXPECT_EQ(bm.bmWidth, 8);
  EXPECT_EQ(bm.bmHeight, 4);
  DeleteObject(h2);
}

TEST(ImgPicExchange, CreateDibFromBitsCopiesWhatTheSectionHolds) {
  std::vector<unsigned char> bits(4 * 2 * 3, 0);
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>(i + 1);
  BITMAPINFO info{};
  // Four pixels of three bytes make 12-byte rows, so the 24 bytes hold two full rows without
  // padding. The negative height puts the top row first.
  info.bmiHeader = {40, 4, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(CreateDibFromBits(dc, nullptr, &info), nullptr);
  // biSizeImage may be 0 for uncompressed bitmaps, may be right at 24, or may be far too large.
  // The copy must go by the dimensions, because trusting 1000000 would read far beyond the 24-byte
  // vector.
  for (std::uint32_t size : {0u, 24u, 1000000u}) {
    info.bmiHeader.biSizeImage = size;
    HBITMAP h = CreateDibFromBits(dc, bits.data(), &info);
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    GetObject(h, sizeof bm, &bm);
    EXPECT_EQ(std::memcmp(bm.bmBits, bits.data(), bits.size()), 0) << size;
    DeleteObject(h);
  }
  ReleaseDC(nullptr, dc);
}

TEST(ImgPicExchange, DrawAndReadCanvases) {
  TBitmap target;
  target.SetHandle(CreateDib24(200, -100));
  target.Canvas()->Brush->Color = clWhite;
  target.Canvas()->FillRect(Rect(0, 0, 200, 100));
  TColour img = ColourPattern(5, 3);
  ASSERT_EQ(img.DrawOn(target.Canvas(), 10, 20), 1);
  // Drawn at (10, 20), the image's last pixel (4, 2) lands on (14, 22). The pixel to its right
  // must stay white, which shows that no filler column was drawn.
  EXPECT_EQ(target.Canvas()->Pixel(14, 22), RGB(ColourAt(4, 2).Red, ColourAt(4, 2).Green, ColourAt(4, 2).Blue));
  EXPECT_EQ(target.Canvas()->Pixel(15, 22), clWhite);

  // The clip rectangle gives the size; the copy starts at the origin.
  target.Canvas()->SetPixel(0, 0, RGB(1, 2, 3));
  // The rectangle spans 110 - 10 = 100 by 60 - 10 = 50 pixels. Its corner does not shift the copy:
  // pixel (0, 0), outside the rectangle, is still the first one read, and (14, 22) keeps its
  // place.
  target.Canvas()->SetClipRect(Rect(10, 10, 110, 60));
  TColour grab(0, 0, 255);
  ASSERT_EQ(grab.LoadCanvas(target.Canvas()), 1);
  EXPECT_EQ(grab.GetWidth(), 100);
  EXPECT_EQ(grab.GetHeight(), 50);
  EXPECT_EQ(grab.GetPixel(0, 0), TRGBPixel(1, 2, 3));
  EXPECT_EQ(grab.GetPixel(14, 22), ColourAt(4, 2));
  EXPECT_EQ(grab.FromCanvas(nullptr), 0);
}

TEST(ImgPicExchange, PicturesAndImageControls) {
  TImage control;
  int refreshed = 0;
  control.OnRefresh = [&] { ++refreshed; };
  TGrey img = GreyPattern(6, 4);
  ASSERT_EQ(img.ShowInImage(&control), 1);
  EXPECT_EQ(refreshed, 1);
  // A grey row of 6 pixels takes 8 bytes with its padding; the control must see the 6.
  EXPECT_EQ(control.Picture()->Width(), 6);
  TGrey back(0, 0, 255);
  ASSERT_EQ(back.LoadImage(&control), 1);
  EXPECT_EQ(Pixels(back), Pixels(img));
  EXPECT_EQ(back.LoadPicture(nullptr), 0);
}

TEST(ImgPicResize, FitToKeepsTheAspectRatio) {
  // The smaller of the two ratios sets the scale, also when enlarging. For 3 x 7 in a 5 x 30 box
  // they are 5/3 and 30/7, so the height becomes 7 * 5/3 = 11.67, rounded to 12.
  const struct { int w, h, boxW, boxH, toW, toH; } cases[] = {
      {400, 100, 200, 200, 200, 50}, {100, 400, 200, 200, 50, 200},
      {100, 100, 200, 200, 200, 200}, {7, 3, 14, 14, 14, 6}, {3, 7, 5, 30, 5, 12},
  };
  for (const auto& c : cases) {
    TGrey img(c.w, c.h, 80);
    img.FitTo(c.boxW, c.boxH);
    EXPECT_EQ(img.GetWidth(), c.toW) << c.w << "x" << c.h;
    EXPECT_EQ(img.GetHeight(), c.toH) << c.w << "x" << c.h;
    EXPECT_EQ(img.GetPixel(c.toW - 1, c.toH - 1), TRGBPixel(80));
  }
}

TEST(ImgPicResize, StretchToScalesThePicture) {
  TColour img(2, 2, 0);
  img.SetPixel(1, 0, TRGBPixel(255, 0, 0));
  img.SetPixel(0, 1, TRGBPixel(0, 0, 255));
  TRGBPixel* before = img.Lock();
  img.StretchTo(2, 2);  // same size: nothing changes
  // The address of the pixels must not change, so a call with the current size may not reallocate.
  EXPECT_EQ(img.Lock(), before);

  img.StretchTo(4, 6);
  ASSERT_EQ(img.GetWidth(), 4);
  ASSERT_EQ(img.GetHeight(), 6);
  // The picture grows by 2 across and 3 down, so (3, 2) comes from source pixel (1, 0) and (1, 3)
  // from (0, 1). The exact colours show that neighbours are not blended.
  EXPECT_EQ(img.GetPixel(3, 2), TRGBPixel(255, 0, 0));
  EXPECT_EQ(img.GetPixel(1, 3), TRGBPixel(0, 0, 255));
  EXPECT_EQ(img.GetPixel(0, 0), TRGBPixel(0));

  TGrey grey(3, 1, 0);
  grey.Rows()[0][2] = 200;
  grey.StretchTo(6, 2);
  ASSERT_EQ(grey.GetWidth(), 6);
  EXPECT_EQ(grey.Rows()[1][5], 200);
  EXPECT_EQ(grey.Rows()[1][3], 0);
}

TEST(ImgPicResize, CopyRectKeepsAnOddWidth) {
  TColour img(5, 4, 255);
  img.Create(5, 4, 255);
  TColour src = ColourPattern(3, 3);
  // The right and bottom edges do not belong to a Rect: 1 to 4 covers pixels 1, 2 and 3. Pixel (3,
  // 3) is therefore the last one copied, and (4, 3) keeps the background.
  img.CopyRect(Rect(1, 1, 4, 4), &src, Rect(0, 0, 3, 3));
  ASSERT_EQ(img.GetWidth(), 5);
  ASSERT_EQ(img.GetHeight(), 4);
  EXPECT_EQ(img.GetPixel(0, 0), TRGBPixel(255));
  EXPECT_EQ(img.GetPixel(1, 1), ColourAt(0, 0));
  EXPECT_EQ(img.GetPixel(3, 3), ColourAt(2, 2));
  EXPECT_EQ(img.GetPixel(4, 3), TRGBPixel(255));
}

TEST(ImgPicPoints, PutPointsWritesSampledPointsBack) {
  TColour src = ColourPattern(20, 10);
  const TRGBPoints line = src.SampleLine(1, 8, 18, 2);
  TColour dst(20, 10, 0);
  dst.PutPoints(line);
  // The counts agree only if no point occurs twice and none is black. The pattern has no black
  // pixel: its red is 40 * x + 3, which stays odd after wrapping at 256.
  EXPECT_EQ(dst.CountNonZero(), line.GetCount());
  for (int i = 0; i < line.GetCount(); ++i)
    EXPECT_EQ(dst.GetPixel(line.At(i).x, line.At(i).y), src.GetPixel(line.At(i).x, line.At(i).y));

  // Points outside the image are skipped.
  TRGBPoints outside;
  // Valid positions run from 0 to 19 across and 0 to 9 down. The first three points lie one step
  // beyond the left, right and bottom edges, and the last one lies on the bottom row, so just one
  // pixel is set.
  outside.Add(TRGBPoint(TRGBPixel(9), -1, 0));
  outside.Add(TRGBPoint(TRGBPixel(9), 20, 5));
  outside.Add(TRGBPoint(TRGBPixel(9), 3, 10));
  outside.Add(TRGBPoint(TRGBPixel(9), 3, 9));
  TGrey grey(20, 10, 0);
  grey.PutPoints(outside);
  EXPECT_EQ(grey.CountNonZero(), 1);
  EXPECT_EQ(grey.Rows()[9][3], 9);
}

}  // namespace
