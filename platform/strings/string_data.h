#pragma once
// The language data files, compiled in (generated source).
#include <cstddef>

struct TStringTableData {
  const char* Language;  // file name without ".txt": "zh-TW"
  const char* Text;      // the file's bytes
  std::size_t Size;
};
extern const TStringTableData kStringTableData[];
extern const std::size_t kStringTableDataCount;
