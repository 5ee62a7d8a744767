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
  int PictureWidth = 0, PictureHeight = 0;  // pixels at 96 dpi
};

// Page and language of a document, as the word processor sets up a new
// document. Lengths in twips (1/1440 inch).
struct TDocxPage {
  int Width = 11906, Height = 16838;  // A4
  int Top = 1440, Bottom = 1440, Left = 1800, Right = 1800;
  int Header = 851, Footer = 992;
  std::string Language = "zh-TW";          // of the text
  std::string EastAsianLanguage = "zh-TW";  // picks the glyphs of CJK text
  std::string EastAsianFont = "新細明體";
  int TextWidth() const { return Width - Left - Right; }
  int TextHeight() const { return Height - Top - Bottom; }
};

// The new-document page of the word processor in the given interface
// language ("zh-TW", "en-US", ...): A4 for every language the program has.
TDocxPage DefaultDocxPage(const std::string& language);

// Pictures wider or taller than the page's text area are scaled down to it,
// keeping their aspect.
bool WriteDocx(const std::string& file, const std::vector<TDocxParagraph>& paragraphs,
               const TDocxPage& page = DefaultDocxPage("zh-TW"));

struct TXlsxCell {
  bool IsText = false;
  std::string Text;
  double Number = 0;
  // The number came as a 32-bit float: written as the shortest decimal that
  // reads back as the same float, not as the float widened to double.
  bool IsSingle = false;
};
struct TXlsxPicture {
  std::vector<uint8_t> Png;
  int Row = 1, Col = 1;      // top left cell, from 1, as the automation addresses cells
  int Width = 0, Height = 0;  // pixels at 96 dpi, whatever the column widths
};
// How a sheet prints on A4. A sheet is fitted to the page width, but never
// below MinFitZoom per cent: a wider sheet prints at that scale across
// pages, the title columns (the first column unless set) repeated on each.
// A picture is then printed at least half the printable width (never above
// its own size), keeping its aspect.
struct TXlsxPageSetup {
  bool Landscape = false;
  std::string PrintTitleColumns;  // "$A:$A" form; empty: the first column
  static constexpr int MinFitZoom = 60;
};
struct TXlsxSheet {
  std::string Name;
  std::map<std::pair<int, int>, TXlsxCell> Cells;  // (row, column) from 1
  std::vector<TXlsxPicture> Pictures;
  TXlsxPageSetup PageSetup;
};

// How WriteXlsx prints a sheet: the zoom (per cent), whether it is fitted to
// the page width, and the printed size of each picture in pixels at 96 dpi.
// A picture is never cut by a page end: one higher than a page is made to
// fit it, and a page break goes before the row of a picture that would
// cross the end of its page.
struct TXlsxPrintLayout {
  int Zoom = 100;
  bool FitToWidth = true;
  std::vector<std::pair<int, int>> PictureSizes;
  // The column (from 1) of each picture: after the title columns when they
  // repeat, as a reader repeats what lies in them on every page.
  std::vector<int> PictureColumns;
  std::vector<int> RowBreaks;  // rows (from 1) that begin a new page
};
TXlsxPrintLayout XlsxPrintLayout(const TXlsxSheet& sheet);

bool WriteXlsx(const std::string& file, const std::vector<TXlsxSheet>& sheets);

// The text a number cell holds: the shortest decimal that reads back as the
// same value (as the same float when single).
std::string XlsxNumberText(double value, bool single);
