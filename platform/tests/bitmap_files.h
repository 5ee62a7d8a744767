#pragma once
// Helpers of the picture file tests: a scratch folder per test and running
// an independent reader (ImageMagick or PIL) on a written file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TPictureFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "meskora-pic-XXXXXX").string();
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    Dir = t;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
  }
  static std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, to see that no temporary file was left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) names.push_back(e.path().filename().string());
    return names;
  }
  std::filesystem::path Dir;
};

// Output of a command, false when it could not be run or failed.
inline bool RunCommand(const std::string& command, std::string* output) {
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return false;
  std::array<char, 4096> buf;
  output->clear();
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) output->append(buf.data(), n);
  return pclose(p) == 0;
}

inline bool HavePil() {
  std::string out;
  return access("/usr/bin/python3", X_OK) == 0 &&
         RunCommand("/usr/bin/python3 -c 'import PIL.Image; print(1)'", &out) && out == "1\n";
}

// PIL's view of a picture file: "mode width height" then "r,g,b" per pixel
// row by row, one line each.
inline std::string PilDump(const std::string& path) {
  std::string out;
  const std::string script =
      "import sys, PIL.Image as I\n"
      "im = I.open(sys.argv[1]); im.load()\n"
      "print(im.mode, im.size[0], im.size[1])\n"
      "rgb = im.convert('RGB')\n"
      "for y in range(im.size[1]):\n"
      "  print(' '.join('%d,%d,%d' % rgb.getpixel((x, y)) for x in range(im.size[0])))\n";
  if (!RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + path + "'", &out)) return "failed";
  return out;
}
