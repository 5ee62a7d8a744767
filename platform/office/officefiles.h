#pragma once
// Writers of the office stand-in's files. Both write to a temporary file in
// the target's folder and rename it over the target only when complete.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TDocxParagraph {
  std::string Text;          // UTF-8; tabs become tab stops, line ends breaks
  float FontSize = 0;        // points; 0 = the default
  std::string FontName;
  int Alignment = 0;         // 0 left, 1 centre, 2 right, 3 justify
  std::vector<uint8_t> Png;  // a picture in the paragraph, when not empty
  int PictureWidth = 0, PictureHeight = 0;
};

bool WriteDocx(const std::string& file, const std::vector<TDocxParagraph>& paragraphs);

struct TXlsxCell {
  bool IsText = false;
  std::string Text;
  double Number = 0;
};
struct TXlsxPicture {
  std::vector<uint8_t> Png;
  int Row = 1, Col = 1;  // from 1, as the automation addresses cells
};
struct TXlsxSheet {
  std::string Name;
  std::map<std::pair<int, int>, TXlsxCell> Cells;  // (row, column) from 1
  std::vector<TXlsxPicture> Pictures;
};

bool WriteXlsx(const std::string& file, const std::vector<TXlsxSheet>& sheets);
