// INI files: what is read writes back the same, and a write keeps the rest.
#include <filesystem>

#include "fuzz/fuzz.h"
#include "platform/ini/inifile.h"
#include "platform/text/big5.h"
#include "platform/text/sametext.h"

namespace {

struct TEntry {
  std::string Section, Key, Value;
  bool Utf8() const { return IsValidUtf8(Section) && IsValidUtf8(Key) && IsValidUtf8(Value); }
};

std::vector<TEntry> Entries(const TIniFile& ini) {
  std::vector<TEntry> all;
  for (const std::string& s : ini.ReadSections())
    for (const std::string& k : ini.ReadSection(s)) all.push_back({s, k, ini.ReadString(s, k, "\x01")});
  return all;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  const std::string path = FuzzTempPath("-seed.ini");
  std::vector<std::string> seeds;
  for (bool crlf : {false, true}) {
    std::filesystem::remove(path);
    if (crlf) FuzzWriteFile(path, "; settings\r\n");
    TIniFile ini(path);
    ini.WriteString("MachineXYZ", "Port", "COM1");
    ini.WriteInteger("MachineXYZ", "DigNo", -4);
    ini.WriteFloat("Video", "Scale", 0.125);
    ini.WriteBool("Video", "Mirror", true);
    ini.WriteString("設定", "名稱", "合格 品");
    seeds.push_back(FuzzReadFile(path));
  }
  std::filesystem::remove(path);
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string in = FuzzTempPath("-in.ini"), out = FuzzTempPath("-out.ini");
  FuzzWriteFile(in, std::string(reinterpret_cast<const char*>(data), size));
  const TIniFile ini(in);
  const std::vector<TEntry> entries = Entries(ini);
  for (const TEntry& e : entries) FUZZ_CHECK(ini.ValueExists(e.Section, e.Key));

  // Every value written to a new file reads back as it was read. (Text of a
  // file in neither encoding is kept as bytes; written on its own it may
  // well be Big5, so only UTF-8 text is taken.)
  std::filesystem::remove(out);
  {
    TIniFile fresh(out);
    for (const TEntry& e : entries) {
      if (!e.Utf8()) continue;
      if (fresh.ValueExists(e.Section, e.Key)) continue;  // the first of a repeated key counts
      try {
        fresh.WriteString(e.Section, e.Key, e.Value);
      } catch (const EIniFileException&) {
        continue;  // a value holding a line end cannot be written
      }
      FUZZ_CHECK_EQ(fresh.ReadString(e.Section, e.Key, "\x01"), e.Value);
    }
    for (const TEntry& e : entries)
      if (e.Utf8() && fresh.ValueExists(e.Section, e.Key)) FUZZ_CHECK_EQ(fresh.ReadString(e.Section, e.Key, "\x01"), e.Value);
  }

  // A write to the file itself changes its own key only.
  std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing);
  TIniFile same(out);
  try {
    same.WriteInteger("FuzzSection", "FuzzKey", 12345);
  } catch (const EIniFileException&) {
    FUZZ_CHECK(false);
  }
  FUZZ_CHECK(same.ReadInteger("FuzzSection", "FuzzKey", 0) == 12345);
  for (const TEntry& e : entries) {
    if (SameText(e.Section, "FuzzSection") && SameText(e.Key, "FuzzKey")) continue;
    FUZZ_CHECK_EQ(same.ReadString(e.Section, e.Key, "\x01"), e.Value);
  }
  return 0;
}
