// Big5 text and the fixed-width Big5 fields of the file formats. The first
// byte picks a field width, the rest is the text.
#include <cstring>

#include "fuzz/fuzz.h"
#include "platform/text/big5.h"

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const char* text : {"合格 品", "Company Ltd.", "檢驗員 A-1", "", "中文和 ASCII 混合的一段比較長的文字"}) {
    for (std::size_t width : {std::size_t(8), std::size_t(30), std::size_t(80)}) {
      std::string field(width, '\0');
      FUZZ_CHECK(WriteBig5Field(text, field.data(), width));
      seeds.push_back(std::string(1, char(width)) + field);
    }
    seeds.push_back(std::string(1, char(30)) + text);  // as UTF-8
  }
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t width = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  // A field read back from Big5 writes as the same text.
  if (auto text = ReadBig5Field(bytes.data(), bytes.size())) {
    FUZZ_CHECK(IsValidUtf8(*text));
    std::string field(bytes.size() + 1, '\x7F');
    FUZZ_CHECK(WriteBig5Field(*text, field.data(), field.size()));
    FUZZ_CHECK(field.back() == '\0');
    const auto again = ReadBig5Field(field.data(), field.size());
    FUZZ_CHECK(again && *again == *text);
  }
  // Whole texts both ways.
  if (auto utf8 = Big5ToUtf8(bytes)) {
    FUZZ_CHECK(IsValidUtf8(*utf8));
    const auto big5 = Utf8ToBig5(*utf8);
    FUZZ_CHECK(big5);
    const auto back = Big5ToUtf8(*big5);
    FUZZ_CHECK(back && *back == *utf8);
  }
  // Cutting UTF-8 text to a field: never more bytes than allowed, never
  // inside a character, always the start of the whole text.
  if (IsValidUtf8(bytes)) {
    const auto whole = Utf8ToBig5(bytes);
    const auto cut = Utf8ToBig5Cut(bytes, width);
    FUZZ_CHECK(whole.has_value() == cut.has_value());
    if (cut) {
      FUZZ_CHECK(cut->size() <= width);
      FUZZ_CHECK(whole->compare(0, cut->size(), *cut) == 0);
      FUZZ_CHECK(Big5ToUtf8(*cut).has_value());
    }
    std::string field(width, '\x7F');
    const bool written = WriteBig5Field(bytes, field.data(), width);
    FUZZ_CHECK(written == (whole.has_value() && width > 0));
    if (written && bytes.find('\0') == std::string::npos) {
      FUZZ_CHECK(field.back() == '\0');
      const auto read = ReadBig5Field(field.data(), width);
      FUZZ_CHECK(read && Big5ToUtf8(*Utf8ToBig5Cut(bytes, width - 1)) == read);
    }
  }
  return 0;
}
