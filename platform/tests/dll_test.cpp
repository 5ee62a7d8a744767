/*
 * Checks the Windows library calls as they work on shared objects: a DLL name becomes a .so file
 * name, LoadLibrary finds that file in the search folders, and GetProcAddress turns an export name
 * into a typed function pointer. A failure shows as null or FALSE, with the reason for a failed
 * load or lookup read from GetLastErrorText. The search path outlives a single test, so the
 * fixture resets it after each one.
 */
#include "platform/win32/dll.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
class DllTest : public ::testing::Test {
 protected:
  void TearDown() override { SetLibrarySearchPath({}); }
};
using TAdd = int (*)(int, int);
using TCount = int (*)();
}  // namespace

TEST(DllName, WindowsNamesMapToSharedObjects) {
  // The file name is put in lower case, prefixed with lib and ended with .so, while a folder in
  // front is kept. A name already in that form stays unchanged.
  struct { const char* in; const char* out; } cases[] = {
      {"IV4DLL95.DLL", "libiv4dll95.so"}, {"picolo32.DLL", "libpicolo32.so"},
      {"MultiCam32.dll", "libmulticam32.so"}, {"tekdci32", "libtekdci32.so"},
      {"DLPORTIO.DLL", "libdlportio.so"}, {"/opt/kits/Olvenrad.DLL", "/opt/kits/libolvenrad.so"},
      {"libfoo.so", "libfoo.so"},
  };
  for (const auto& c : cases) EXPECT_EQ(SharedObjectName(c.in), c.out) << c.in;
}

TEST_F(DllTest, LoadsBesideTheProgramAndResolvesExports) {
  // The test library is built next to this test program.
  HMODULE h = LoadLibrary("MeskoraTestDll.DLL");
  ASSERT_NE(h, nullptr) << GetLastErrorText();
  auto add = reinterpret_cast<TAdd>(GetProcAddress(h, "MeskoraTestAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);

  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_NE(GetLastErrorText().find("NoSuchExport"), std::string::npos);

  // A second load is the same module with the same state.
  HMODULE again = LoadLibrary("meskoratestdll.dll");
  ASSERT_EQ(again, h);
  auto count = reinterpret_cast<TCount>(GetProcAddress(h, "MeskoraTestCount"));
  auto count2 = reinterpret_cast<TCount>(GetProcAddress(again, "MeskoraTestCount"));
  // The count goes up by one per call, so 5 through one pointer must be followed by 6 through the
  // other.
  const int first = count();
  EXPECT_EQ(count2(), first + 1);
  EXPECT_EQ(FreeLibrary(again), TRUE);
  EXPECT_EQ(FreeLibrary(h), TRUE);
}

TEST_F(DllTest, MissingLibraryGivesNullAndAReason) {
  HMODULE h = LoadLibrary("picolo32.DLL");
  EXPECT_EQ(h, nullptr);
  EXPECT_NE(GetLastErrorText().find("libpicolo32.so"), std::string::npos) << GetLastErrorText();
  EXPECT_EQ(GetProcAddress(nullptr, "PicoloStart"), nullptr);
  EXPECT_EQ(FreeLibrary(nullptr), FALSE);
}

TEST_F(DllTest, SearchPathOverrideReplacesTheProgramFolder) {
  const auto empty = std::filesystem::temp_directory_path();
  SetLibrarySearchPath({empty.string()});
  EXPECT_EQ(LibrarySearchPath(), std::vector<std::string>{empty.string()});
  // Not in the override folder, not on the loader's path: not found.
  EXPECT_EQ(LoadLibrary("MeskoraTestDll.DLL"), nullptr);

  // The first folder lacks the library, so finding it proves that the search goes on to the
  // second.
  SetLibrarySearchPath({empty.string(), MESKORA_BINARY_DIR "/platform"});
  HMODULE h = LoadLibrary("MeskoraTestDll.DLL");
  ASSERT_NE(h, nullptr) << GetLastErrorText();
  FreeLibrary(h);
}
