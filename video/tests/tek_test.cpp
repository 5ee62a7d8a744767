/*
 * Drives PV100Card through a substitute tekdci32.DLL that logs its calls, with Kit.Take() emptying
 * the log between steps. Kit.Set() makes the kit fail in chosen ways, and scripted dialogs take
 * the place of message boxes. Settings and saved pictures go into the fixture's temporary folder,
 * where the tests can read and count the files.
 */
#include "video/tek.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "geometry/base/session.h"
#include "kits/kitlog.h"
#include "platform/ini/inifile.h"
#include "platform/ui/dialogs.h"
#include "platform/vcl/graphics.h"

namespace fs = std::filesystem;

namespace {
TScriptedDialogs& Scripted() { return static_cast<TScriptedDialogs&>(Dialogs()); }

// The 3 in these calls is the handle that Init returned. Opening reads the four colour values and
// writes none.
const TCalls kOpen = {"DetectHW()",         "Init()",             "GetVideoColor(3,0)",
                      "GetVideoColor(3,4)", "GetVideoColor(3,1)", "GetVideoColor(3,2)"};

// The process id in the folder name keeps parallel runs apart. Within one process the name
// repeats, so TearDown has to remove the folder before the next test counts files in it.
class TEKTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSession();
    Scripted().ClearCalls();
    ASSERT_TRUE(Kit.Loaded());
    Dir = fs::temp_directory_path() / ("meskora-tek-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string File(const char* name) const { return (Dir / name).string(); }
  TFakeKit Kit{"tekdci32.DLL"};
  TKitScreen Screen;
  fs::path Dir;
};
}  // namespace

TEST_F(TEKTest, OpenFormatChannelGrabCloseReopenCallByCall) {
  PV100Card card(&Screen);
  EXPECT_EQ(card.CardHandle(), -1);
  ASSERT_TRUE(card.Open());
  EXPECT_EQ(Kit.Take(), kOpen);
  EXPECT_TRUE(card.IsLive());
  EXPECT_EQ(card.GetContrast(), 14);
  // An open card draws its own pattern until one is selected.
  EXPECT_EQ(LiveOverlay().Snapshot().Shape, TPatternShape::TekHints);

  card.SetColorFormat(cfRGB24);
  // Grabbing is halted around the change, and the frame size is set again after the image type
  // before live video resumes.
  EXPECT_EQ(Kit.Take(), (TCalls{"Freeze(3)", "StopGrab(3)", "SetCaptureImgType(3,2)", "SetFormat(3,640,480)",
                                "UnFreeze(3)", "StartGrab(3)"}));
  EXPECT_EQ(card.SetChannel(2), 2);
  EXPECT_EQ(Kit.Take(), (TCalls{"SetActiveSource(3,2)"}));

  // A contrast beyond the card's range is sent as its limit.
  EXPECT_EQ(card.SetContrast(500), 200);
  EXPECT_EQ(card.SetHue(-50), -5);
  EXPECT_EQ(Kit.Take(), (TCalls{"SetVideoColor(3,4,200)", "SetVideoColor(3,2,-5)"}));

  // The grab is taken from the card's grab buffer; live video goes on.
  HBITMAP bitmap = card.GrabBitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(Kit.Take(), (TCalls{"FreezeAndGrabFrame(3,2)", "GetGrabBufPointer(3)", "UnFreeze(3)", "StartGrab(3)"}));
  // Row 4, column 6, three bytes per pixel: blue is the column plus the frame number in red,
  // modulo 256, and green is the row.
  const std::uint8_t* px = bitmap->Bits() + bitmap->Stride() * 4 + 6 * 3;
  EXPECT_EQ(px[0], std::uint8_t(6 + px[2]));
  EXPECT_EQ(px[1], 4);
  DeleteObject(bitmap);

  card.WindowX = 12;
  card.WindowY = 8;
  card.FitWindow();
  EXPECT_EQ(Kit.Take(), (TCalls{"SetOutputWindow(3,panel,12,8,640,480)", "SetFormat(3,640,480)"}));
  // The width is written back through the argument, 637 becoming 640, so variables are needed
  // here.
  int w = 637, h = 100;
  EXPECT_TRUE(card.SetOutputWindowRect(0, 0, w, h));
  EXPECT_EQ(w, 640);
  Kit.Take();

  EXPECT_TRUE(card.Close());
  EXPECT_EQ(Kit.Take(), (TCalls{"Freeze(3)", "StopGrab(3)", "DeInit(3)"}));
  EXPECT_EQ(card.CardHandle(), -1);
  EXPECT_EQ(card.GrabBitmap(), nullptr);

  // The second opening sends neither the format nor the channel changed above; its log equals the
  // first.
  ASSERT_TRUE(card.Open());
  EXPECT_EQ(Kit.Take(), kOpen);
}

TEST_F(TEKTest, ThePageCountIsKeptInOurOwnSettings) {
  struct {
    const char* before;  // the file's text
    const char* pages;   // the value afterwards
  } cases[] = {
      {"", "256"},
      {"[VDMAMemD]\nNumberOfPages=\n", "256"},
      {"[VDMAMemD]\nNumberOfPages=512\n", "512"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    const std::string ini = File("cncmap.ini");
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // the card opens.
    std::ofstream(ini) << c.before;
    PV100Card card(&Screen);
    card.SettingsFile = ini;
    ASSERT_TRUE(card.Open());
    // The default "?" matches no expected value, so a missing key cannot pass.
    EXPECT_EQ(TIniFile(ini).ReadString("VDMAMemD", "NumberOfPages", "?"), c.pages);
  }
}

TEST_F(TEKTest, SavesReportFailureAndKeepTheOldFile) {
  PV100Card card(&Screen);
  ASSERT_TRUE(card.Open());
  const std::string bmp = File("part.bmp");
  ASSERT_TRUE(card.SaveToFile(bmp));
  TBitmap saved;
  saved.LoadFromFile(bmp);
  EXPECT_EQ(saved.Width(), 640);
  // The upper-case extension shows that the picture type is chosen without regard to case.
  ASSERT_TRUE(card.SaveToFile(File("part.JPEG")));
  EXPECT_TRUE(fs::exists(File("part.JPEG")));

  // Taken before the failing save, as the measure that the old file was left alone.
  const auto size = fs::file_size(bmp);
  Kit.Set("FailGrab", 1);
  EXPECT_FALSE(card.SaveToFile(bmp));  // the grab failed: the old picture stays
  EXPECT_EQ(fs::file_size(bmp), size);
  Kit.Set("FailGrab", 0);
  EXPECT_FALSE(card.SaveToFile(File("part.png")));
  EXPECT_FALSE(fs::exists(File("part.png")));
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Dir)) ++files;
  // The two are part.bmp and part.JPEG; a leftover temporary file would make three.
  EXPECT_EQ(files, 2);
}

TEST_F(TEKTest, NoCardIsReportedAndOpenFails) {
  for (const char* key : {"Detect", "InitResult"}) {
    SCOPED_TRACE(key);
    // Detect fails with 0 and InitResult with -1, and both must end in the same message. The
    // working values 1 and 3 are restored at the end of each round.
    Kit.Set(key, key[0] == 'D' ? 0 : -1);
    Scripted().ExpectMessageBox(IDOK);
    PV100Card card(&Screen);
    EXPECT_FALSE(card.Open());
    EXPECT_FALSE(card.IsOpened());
    EXPECT_EQ(Scripted().LastCall().Text, "Image Card Not Found.");
    EXPECT_EQ(Scripted().LastCall().Caption, "Err! - TV");
    Kit.Set("Detect", 1);
    Kit.Set("InitResult", 3);
  }
}
