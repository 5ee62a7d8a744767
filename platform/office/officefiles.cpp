/*
 * Turns paragraphs and sheets into .docx and .xlsx packages, building each part as XML text in
 * memory before the disk is touched. WriteDocx and WriteXlsx collect name and content pairs and
 * hand them to WritePackage, which zips them into a temporary file and renames it over the target
 * last. Print scale, picture sizes and page breaks come from XlsxPrintLayout, worked out afresh
 * wherever a sheet needs them, so it must give the same answer for the same sheet. Parts refer to
 * each other by numbered ids and file names, so the counters must stay in step.
 */
#include "platform/office/officefiles.h"

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The temporary file lies in the target's own folder so that the rename stays within one file
// system. The process id keeps two running programs apart; two writes of one target within a
// process share the name and must not overlap.
std::string TempBeside(const std::string& file) {
  return file + ".tmp" + std::to_string(::getpid());
}

bool Commit(const std::string& tmp, const std::string& file) {
  std::error_code ec;
  // On POSIX a rename replaces an existing target in one step: a reader sees either the old
  // package or the complete new one.
  std::filesystem::rename(tmp, file, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

// Serves element text and attribute values alike, hence the escaped double quote; apostrophes pass
// through, so attributes must be delimited by double quotes. The unsigned cast below keeps UTF-8
// bytes of 0x80 and up, which a signed char would make negative and drop.
std::string XmlEscape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control characters other than tab and line end are not allowed in XML.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
        out += c;
    }
  }
  return out;
}

std::string LangElement(const TDocxPage& page) {
  return "<w:lang w:val=\"" + XmlEscape(page.Language) + "\" w:eastAsia=\"" +
         XmlEscape(page.EastAsianLanguage) + "\"/>";
}

std::string Runs(const TDocxParagraph& p, const TDocxPage& page) {
  // Every run carries the language, so a reader that ignores the document
  // defaults still picks the glyphs of the string table's script.
  std::ostringstream rpr;
  // Fonts, size, language is the sequence the schema sets for run properties. The finished text is
  // reused for each run of the paragraph.
  rpr << "<w:rPr>";
  if (!p.FontName.empty()) {
    std::string f = XmlEscape(p.FontName);
    rpr << "<w:rFonts w:ascii=\"" << f << "\" w:hAnsi=\"" << f << "\" w:eastAsia=\"" << f << "\"/>";
  }
  // Sizes are written in half points, rounded to the nearest: 10.5 points gives 21. Zero or less
  // writes nothing and leaves the size to the reader's default.
  if (p.FontSize > 0) {
    int half = int(p.FontSize * 2 + 0.5f);
    rpr << "<w:sz w:val=\"" << half << "\"/><w:szCs w:val=\"" << half << "\"/>";
  }
  rpr << LangElement(page) << "</w:rPr>";
  std::ostringstream out;
  std::string chunk;
  // Closes the text gathered so far as one run. With nothing gathered it writes nothing, so two
  // tabs in a row leave no empty run between them. The space attribute keeps leading and trailing
  // blanks.
  auto flush = [&] {
    if (chunk.empty()) return;
    out << "<w:r>" << rpr.str() << "<w:t xml:space=\"preserve\">" << XmlEscape(chunk) << "</w:t></w:r>";
    chunk.clear();
  };
  // Tabs and line ends are elements in this format, so they split the text: A, tab, B becomes
  // three runs. Flushing before each of them keeps the order.
  for (char c : p.Text) {
    if (c == '\t') {
      flush();
      out << "<w:r>" << rpr.str() << "<w:tab/></w:r>";
    } else if (c == '\r' || c == '\n') {
      flush();
      out << "<w:r>" << rpr.str() << "<w:br/></w:r>";
    } else {
      chunk += c;
    }
  }
  flush();
  return out.str();
}

// The id counts pictures from 1 and must be the number WriteDocx uses for the rIdImg relationship
// and the media file, or the reader finds no image.
std::string PictureRun(int id, int w, int h, const TDocxPage& page) {
  // 96 dpi pixels to EMU (914400 per inch, 635 per twip); a picture larger
  // than the text area is scaled down to it, keeping its aspect.
  long long cx = (long long)std::max(w, 1) * 9525, cy = (long long)std::max(h, 1) * 9525;
  const long long tw = (long long)std::max(page.TextWidth(), 1) * 635;
  const long long th = (long long)std::max(page.TextHeight(), 1) * 635;
  if (cx > tw || cy > th) {
    // The smaller ratio makes both sides fit. With a text width of 9000 twips (5715000 EMU), a
    // picture of 1000 by 500 pixels starts 9525000 wide, so the scale is 0.6 and the result
    // 5715000 by 2857500, if the text height allows it. The min calls guard against rounding past
    // the limit.
    const double scale = std::min(double(tw) / double(cx), double(th) / double(cy));
    cx = std::min(tw, (long long)std::floor(double(cx) * scale));
    cy = std::min(th, (long long)std::floor(double(cy) * scale));
  }
  std::ostringstream o;
  o << "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"" << cx << "\" cy=\"" << cy << "\"/>"
    << "<wp:docPr id=\"" << id << "\" name=\"Picture " << id << "\"/>"
    << "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    << "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    << "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
    << "<pic:nvPicPr><pic:cNvPr id=\"" << id << "\" name=\"image" << id << ".png\"/><pic:cNvPicPr/></pic:nvPicPr>"
    << "<pic:blipFill><a:blip r:embed=\"rIdImg" << id << "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
    << "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << cx << "\" cy=\"" << cy << "\"/></a:xfrm>"
    << "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData></a:graphic>"
    << "</wp:inline></w:drawing></w:r>";
  return o.str();
}

// Indexed by a paragraph's Alignment, 0 to 3; "both" is the format's word for justified.
const char* kJc[] = {"left", "center", "right", "both"};

// libzip reads the contents only when the archive is closed and frees them with free(), so it gets
// a malloc copy and the caller's string need not live on.
bool AddEntry(zip_t* z, const std::string& name, const std::string& data) {
  // malloc(0) may return null, which would look like lack of memory, so an empty part still asks
  // for one byte.
  void* copy = malloc(data.size() ? data.size() : 1);
  if (!copy) return false;
  memcpy(copy, data.data(), data.size());
  // The last argument hands the copy to the source. If no source is made, the copy is freed here;
  // if the add fails, freeing the source frees the copy too; after a successful add the archive
  // owns both.
  zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
  if (!src) {
    free(copy);
    return false;
  }
  if (zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
    zip_source_free(src);
    return false;
  }
  return true;
}

using TEntries = std::vector<std::pair<std::string, std::string>>;

// The package as a zip in a temporary file beside file, renamed over it
// when every entry is in.
bool WritePackage(const std::string& file, const TEntries& entries) {
  const std::string tmp = TempBeside(file);
  int err = 0;
  // Truncating drops whatever an interrupted run left under the same temporary name; otherwise its
  // entries would stay in the package.
  zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  bool ok = true;
  for (const auto& [name, data] : entries)
    if (ok) ok = AddEntry(z, name, data);
  // zip_close does the actual writing, so a full disk shows up here. A failed close leaves the
  // handle open, and zip_discard releases it without writing.
  if (!ok || zip_close(z) != 0) {
    zip_discard(z);
    std::remove(tmp.c_str());
    return false;
  }
  return Commit(tmp, file);
}

const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* kRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The values are joined unescaped, so pass only plain ids and paths. A target is relative to the
// folder of the part that owns the relationships, hence "../media/" from a drawing.
std::string Relationship(const std::string& id, const std::string& type, const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kRelType + type + "\" Target=\"" + target + "\"/>";
}

// Columns count from 1 in a base 26 without a zero, hence the c - 1 in both places: 26 gives Z,
// and 28 gives B, then (28 - 1) / 26 = 1 gives A, so AB. Zero or less gives an empty name.
std::string ColumnName(int col) {
  std::string s;
  for (int c = col; c > 0; c = (c - 1) / 26) s.insert(s.begin(), char('A' + (c - 1) % 26));
  return s;
}

}  // namespace

// Each branch sets only what differs from the defaults in TDocxPage. Tags such as zh-TW match no
// branch and keep them all. Lengths are in twips, 1440 to the inch.
TDocxPage DefaultDocxPage(const std::string& language) {
  TDocxPage page;  // the Traditional Chinese word processor's: A4, 2.54 cm by 3.17 cm
  page.Language = language.empty() ? "zh-TW" : language;
  if (language == "zh-CN" || language == "zh-SG") {
    page.EastAsianLanguage = language;
    page.EastAsianFont = "宋体";
  } else if (language == "zh-HK") {
    page.EastAsianLanguage = language;
  } else if (language == "ja-JP") {
    page.EastAsianLanguage = language;
    page.EastAsianFont = "ＭＳ 明朝";
    page.Top = 1985;  // 35 mm, then 30 mm
    page.Bottom = page.Left = page.Right = 1701;
    page.Header = page.Footer = 851;
  } else if (language.rfind("zh", 0) != 0) {
    // A Western table: A4 with 2.54 cm all round. Texts from the files
    // (Big5) stay Traditional Chinese.
    page.Left = page.Right = 1440;
    page.Header = page.Footer = 708;
  }
  return page;
}

bool WriteDocx(const std::string& file, const std::vector<TDocxParagraph>& paragraphs, const TDocxPage& page) {
  std::ostringstream body, rels;
  // Named ids keep these two clear of the numbered rIdImg ids added for pictures below.
  rels << Relationship("rIdStyles", "styles", "styles.xml") << Relationship("rIdSettings", "settings", "settings.xml");
  int pictures = 0;
  for (const auto& p : paragraphs) {
    // An alignment outside 0 to 3 falls back to left. A paragraph with empty text is still
    // written, as a blank line.
    body << "<w:p><w:pPr><w:jc w:val=\"" << kJc[(p.Alignment >= 0 && p.Alignment <= 3) ? p.Alignment : 0]
         << "\"/></w:pPr>" << Runs(p, page);
    if (!p.Png.empty()) {
      ++pictures;
      body << PictureRun(pictures, p.PictureWidth, p.PictureHeight, page);
      rels << Relationship("rIdImg" + std::to_string(pictures), "image",
                           "media/image" + std::to_string(pictures) + ".png");
    }
    body << "</w:p>";
  }
  std::ostringstream sect;
  // The section properties have to be the last child of the body, so they are appended after the
  // paragraphs.
  sect << "<w:sectPr><w:pgSz w:w=\"" << page.Width << "\" w:h=\"" << page.Height << "\"/>"
       << "<w:pgMar w:top=\"" << page.Top << "\" w:right=\"" << page.Right << "\" w:bottom=\"" << page.Bottom
       << "\" w:left=\"" << page.Left << "\" w:header=\"" << page.Header << "\" w:footer=\"" << page.Footer
       << "\" w:gutter=\"0\"/></w:sectPr>";
  const std::string wNs = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
  const std::string document = std::string(kXmlHead) + "<w:document " + wNs +
      " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<w:body>" + body.str() + sect.str() + "</w:body></w:document>";
  const std::string font = XmlEscape(page.EastAsianFont);
  // Only the East Asian font gets a default here; Latin text in a paragraph without a FontName is
  // left to the reader's own choice.
  const std::string styles = std::string(kXmlHead) + "<w:styles " + wNs + "><w:docDefaults><w:rPrDefault><w:rPr>"
      "<w:rFonts w:eastAsia=\"" + font + "\"/>" + LangElement(page) +
      "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "</w:styles>";
  const std::string settings = std::string(kXmlHead) + "<w:settings " + wNs + ">"
      "<w:themeFontLang w:val=\"" + XmlEscape(page.Language) + "\" w:eastAsia=\"" +
      XmlEscape(page.EastAsianLanguage) + "\"/></w:settings>";
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // Relationship files and pictures get their type by extension, the three main parts by name. A
  // new part needs a type here, a relationship and an entry below.
  const std::string types = std::string(kXmlHead) +
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
      "<Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>"
      "<Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/>"
      "</Types>";
  const std::string rootRels = std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelNs + "\">" +
      Relationship("rId1", "officeDocument", "word/document.xml") + "</Relationships>";
  const std::string docRels =
      std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelNs + "\">" + rels.str() + "</Relationships>";

  TEntries entries = {{"[Content_Types].xml", types},
                      {"_rels/.rels", rootRels},
                      {"word/document.xml", document},
                      {"word/styles.xml", styles},
                      {"word/settings.xml", settings},
                      {"word/_rels/document.xml.rels", docRels}};
  // Counts again with the same test as the loop above, so that image2.png is the picture rIdImg2
  // points to.
  int n = 0;
  for (const auto& p : paragraphs) {
    if (p.Png.empty()) continue;
    ++n;
    entries.emplace_back("word/media/image" + std::to_string(n) + ".png", std::string(p.Png.begin(), p.Png.end()));
  }
  return WritePackage(file, entries);
}

// Gives the shortest text that reads back as the same number. A float widened to double would show
// digits it never had: 0.1f would come out as 0.10000000149011612, while narrowing it first gives
// 0.1.
std::string XlsxNumberText(double value, bool single) {
  char buf[64];
  const std::to_chars_result r = single ? std::to_chars(buf, buf + sizeof buf, float(value))
                                        : std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

// A column of the default width (8.43 digits of the default font) is 64
// pixels; margins are the spreadsheet's own, 0.7 inch left and right.
constexpr int kColumnPixels = 64, kRowPixels = 20;
// Portrait gives (595.28 - 100.8) * 96 / 72, about 659 pixels, and landscape about 988. Paper and
// margins must match those SheetXml writes.
double PrintableWidthPixels(const TXlsxPageSetup& p) {
  const double page = p.Landscape ? 841.89 : 595.28;  // A4, points
  return (page - 2 * 0.7 * 72) * 96 / 72;
}
// With 0.75 inch above and below, portrait gives about 978 pixels and landscape about 650.
double PrintableHeightPixels(const TXlsxPageSetup& p) {
  const double page = p.Landscape ? 595.28 : 841.89;
  return (page - 2 * 0.75 * 72) * 96 / 72;
}

}  // namespace

// Works in steps that build on each other: the scale from the width, the title columns from the
// scale, then picture sizes, and last the page breaks, which need the final heights.
// PictureColumns and PictureSizes follow the order of Pictures, while RowBreaks ascends by row.
TXlsxPrintLayout XlsxPrintLayout(const TXlsxSheet& s) {
  TXlsxPrintLayout l;
  int columns = 0;
  for (const auto& c : s.Cells) columns = std::max(columns, c.first.second);
  double width = double(columns) * kColumnPixels;
  // A picture may reach past the last filled column: at column 3 and 700 pixels wide it ends at
  // 128 + 700 = 828.
  for (const auto& p : s.Pictures) width = std::max(width, double(p.Col - 1) * kColumnPixels + p.Width);
  const double printable = PrintableWidthPixels(s.PageSetup);
  double scale = 1;
  if (width > printable) {
    scale = printable / width;
    if (scale * 100 < TXlsxPageSetup::MinFitZoom) {
      // Smaller would not be legible: across pages at the least zoom.
      scale = TXlsxPageSetup::MinFitZoom / 100.0;
      l.FitToWidth = false;
      l.Zoom = TXlsxPageSetup::MinFitZoom;
    } else {
      // Cut, not rounded, so the zoom is not larger than what fits: twelve columns are 768 pixels,
      // portrait holds 659.3, and 0.858 becomes 85. SheetXml writes Zoom only for sheets that are
      // not fitted.
      l.Zoom = int(scale * 100);
    }
  }
  // The last title column ("$A:$B" -> 2) when the sheet prints across pages.
  int titleColumns = 0;
  if (!l.FitToWidth) {
    titleColumns = 1;
    const std::string& t = s.PageSetup.PrintTitleColumns;
    const std::size_t colon = t.rfind(':');
    std::string last = colon == std::string::npos ? t : t.substr(colon + 1);
    // Reads the letters as a column number and skips the dollar signs: "$AB" gives 1 * 26 + 2 =
    // 28. Without capital letters, or from 100 up, the single title column stays.
    int n = 0;
    for (char c : last)
      if (c >= 'A' && c <= 'Z') n = n * 26 + (c - 'A' + 1);
    if (n > 0 && n < 100) titleColumns = n;
  }
  for (const auto& p : s.Pictures) {
    // Repeated title columns would show a picture lying on them on every page, so it moves to the
    // first column after them. On a fitted sheet titleColumns is 0, which only keeps the column at
    // 1 or more.
    l.PictureColumns.push_back(std::max(p.Col, titleColumns + 1));
    int w = std::max(p.Width, 1), h = std::max(p.Height, 1);
    // A picture should print at its own width or half the page, whichever is less. At a scale of
    // 0.5 in portrait, 600 by 300 would print 300 wide, under 329.7, so it grows to 659 by 330 on
    // the sheet.
    const double least = std::min(double(w), printable / 2);  // printed pixels
    if (w * scale < least) {
      const double grown = least / scale;
      h = int(std::lround(h * grown / w));
      w = int(std::lround(grown));
    }
    // Never higher than a page (less the free row the page begins with).
    const double tallest = PrintableHeightPixels(s.PageSetup) / scale - kRowPixels;
    // Runs after the growing step, which may have made the picture too tall. At scale 1 in
    // portrait the limit is about 958, so 500 by 1200 becomes 399 by 958.
    if (h > tallest) {
      w = std::max(1, int(w * tallest / h));
      h = int(tallest);
    }
    l.PictureSizes.emplace_back(w, h);
  }
  // Rows of a page at this scale; a picture that would cross the end of
  // its page starts the next one.
  const int rowsPerPage = std::max(1, int(PrintableHeightPixels(s.PageSetup) / scale / kRowPixels));
  // Sorts indexes rather than pictures, since the page walk needs ascending rows while the sizes
  // are looked up by original position.
  std::vector<std::size_t> order(s.Pictures.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return s.Pictures[a].Row < s.Pictures[b].Row; });
  int pageFirst = 1;
  for (std::size_t i : order) {
    // First steps over the automatic page ends before this picture, so that pageFirst is the first
    // row of the page it starts on.
    const int row = s.Pictures[i].Row;
    while (row - pageFirst >= rowsPerPage) pageFirst += rowsPerPage;
    // Rounds up to whole rows: 400 pixels take 20 rows, 401 take 21.
    const int rows = (l.PictureSizes[i].second + kRowPixels - 1) / kRowPixels;
    // With 48 rows to a page starting at row 1, a picture of 20 rows at row 40 needs 39 + 20 = 59
    // and gets a break. One already at the top of its page, or just under the free row, gets none,
    // as a break would gain nothing; this also prevents a second break at the same row.
    if (row - 1 > pageFirst && row - pageFirst + rows > rowsPerPage) {
      l.RowBreaks.push_back(row);
      pageFirst = row - 1;
    }
  }
  return l;
}

namespace {

std::string SheetXml(const TXlsxSheet& s, int drawingRel) {
  const TXlsxPrintLayout layout = XlsxPrintLayout(s);
  std::ostringstream o;
  o << kXmlHead
    << "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheetPr><pageSetUpPr fitToPage=\"" << (layout.FitToWidth ? 1 : 0) << "\"/></sheetPr><sheetData>";
  // Zero means no row is open yet, so rows must count from 1. Cells have to arrive sorted by row
  // and column; a row number coming back later would open a second row element.
  int row = 0;
  for (const auto& [rc, cell] : s.Cells) {
    if (rc.first != row) {
      if (row) o << "</row>";
      row = rc.first;
      o << "<row r=\"" << row << "\">";
    }
    const std::string ref = ColumnName(rc.second) + std::to_string(rc.first);
    // A spreadsheet holds no infinity or NaN: such a value is kept as its text.
    if (!cell.IsText && std::isfinite(cell.Number)) {
      o << "<c r=\"" << ref << "\"><v>" << XlsxNumberText(cell.Number, cell.IsSingle) << "</v></c>";
    } else {
      // Text is stored inside the cell, so the package needs no shared string table.
      const std::string text = cell.IsText ? cell.Text : XlsxNumberText(cell.Number, cell.IsSingle);
      o << "<c r=\"" << ref << "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" << XmlEscape(text)
        << "</t></is></c>";
    }
  }
  if (row) o << "</row>";
  // From here the elements must keep the schema's order: margins, page setup, row breaks, drawing.
  // A spreadsheet may refuse the file otherwise.
  o << "</sheetData>"
       "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
       "<pageSetup paperSize=\"9\" ";
  // Fitted to the page width while that stays legible, else at the least
  // zoom across pages (the title columns repeated, see the workbook).
  if (layout.FitToWidth)
    o << "fitToWidth=\"1\" fitToHeight=\"0\" ";
  else
    o << "scale=\"" << layout.Zoom << "\" ";
  o << "orientation=\"" << (s.PageSetup.Landscape ? "landscape" : "portrait") << "\"/>";
  // A picture at row 40 gives id 38: the break falls below row 38 and the page starts with row 39.
  // XlsxPrintLayout breaks only from row 3 on, so the id is at least 1.
  if (!layout.RowBreaks.empty()) {
    o << "<rowBreaks count=\"" << layout.RowBreaks.size() << "\" manualBreakCount=\"" << layout.RowBreaks.size()
      << "\">";
    // A break lies below the row given. The page begins one row above the
    // picture's (the free row before it), so the page before does not show
    // the picture's edge.
    for (int r : layout.RowBreaks) o << "<brk id=\"" << r - 2 << "\" max=\"16383\" man=\"1\"/>";
    o << "</rowBreaks>";
  }
  // The number serves only as a flag here: a sheet has at most one drawing, so within its own
  // relationships that is rId1.
  if (drawingRel) o << "<drawing r:id=\"rId1\"/>";
  o << "</worksheet>";
  return o.str();
}

// Pictures anchored at one cell with their own size, so they keep their
// pixels whatever widths the reader's fonts give the columns.
std::string DrawingXml(const TXlsxSheet& s) {
  const TXlsxPrintLayout layout = XlsxPrintLayout(s);
  std::ostringstream o;
  o << kXmlHead
    << "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
       "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
  int id = 0;
  for (const auto& p : s.Pictures) {
    // Sizes and columns are taken by the picture's position in the list. The id is raised
    // afterwards, so rId1 belongs to the first picture, as WriteXlsx numbers them.
    const auto [w, h] = layout.PictureSizes[size_t(id)];
    const int col = layout.PictureColumns[size_t(id)];
    ++id;
    const long long cx = (long long)w * 9525, cy = (long long)h * 9525;
    // Moved past the title columns: a few pixels into its column, so the
    // repeated columns do not show its edge.
    const long long colOff = col != p.Col ? 4 * 9525 : 0;
    // Anchors count columns and rows from 0, the sheet from 1.
    o << "<xdr:oneCellAnchor><xdr:from><xdr:col>" << std::max(col - 1, 0) << "</xdr:col><xdr:colOff>" << colOff
      << "</xdr:colOff>"
      << "<xdr:row>" << std::max(p.Row - 1, 0) << "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
      << "<xdr:ext cx=\"" << cx << "\" cy=\"" << cy << "\"/>"
      << "<xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"" << id + 1 << "\" name=\"Picture " << id << "\"/>"
      << "<xdr:cNvPicPr><a:picLocks noChangeAspect=\"1\"/></xdr:cNvPicPr></xdr:nvPicPr>"
      << "<xdr:blipFill><a:blip r:embed=\"rId" << id << "\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>"
      << "<xdr:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" << cx << "\" cy=\"" << cy << "\"/></a:xfrm>"
      << "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/>"
      << "</xdr:oneCellAnchor>";
  }
  o << "</xdr:wsDr>";
  return o.str();
}

// Cells are written without a style number and so use the first and only cell format. The count
// attributes must match the elements listed.
const char* kStylesXml =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
    "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
    "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
    "<cellXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/></cellXfs>"
    "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
    "</styleSheet>";

}  // namespace

bool WriteXlsx(const std::string& file, const std::vector<TXlsxSheet>& sheets) {
  const std::string sml = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  std::ostringstream types, book, bookRels;
  types << kXmlHead << "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        << "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        << "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        << "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        << "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" << sml << "sheet.main+xml\"/>"
        << "<Override PartName=\"/xl/styles.xml\" ContentType=\"" << sml << "styles+xml\"/>";
  book << kXmlHead << "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       << "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  bookRels << kXmlHead << "<Relationships xmlns=\"" << kRelNs << "\">";
  TEntries entries;
  // Both run across the whole workbook, while relationship ids restart in each drawing. If only
  // the second of three sheets has two pictures, it gets drawing1 with image1 and image2.
  int drawings = 0, images = 0;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const TXlsxSheet& s = sheets[i];
    const std::string n = std::to_string(i + 1);
    // The title columns below refer to the sheet by name, so the same fallback name has to be
    // formed there.
    const std::string name = s.Name.empty() ? "Sheet" + n : s.Name;
    book << "<sheet name=\"" << XmlEscape(name) << "\" sheetId=\"" << n << "\" r:id=\"rId" << n << "\"/>";
    bookRels << Relationship("rId" + n, "worksheet", "worksheets/sheet" + n + ".xml");
    types << "<Override PartName=\"/xl/worksheets/sheet" << n << ".xml\" ContentType=\"" << sml
          << "worksheet+xml\"/>";
    int drawing = 0;
    if (!s.Pictures.empty()) {
      drawing = ++drawings;
      const std::string d = std::to_string(drawing);
      types << "<Override PartName=\"/xl/drawings/drawing" << d
            << ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\"/>";
      entries.emplace_back("xl/worksheets/_rels/sheet" + n + ".xml.rels",
                           std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelNs + "\">" +
                               Relationship("rId1", "drawing", "../drawings/drawing" + d + ".xml") +
                               "</Relationships>");
      entries.emplace_back("xl/drawings/drawing" + d + ".xml", DrawingXml(s));
      std::string rels = std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelNs + "\">";
      for (std::size_t k = 0; k < s.Pictures.size(); ++k) {
        const std::string img = "image" + std::to_string(++images) + ".png";
        rels += Relationship("rId" + std::to_string(k + 1), "image", "../media/" + img);
        entries.emplace_back("xl/media/" + img, std::string(s.Pictures[k].Png.begin(), s.Pictures[k].Png.end()));
      }
      entries.emplace_back("xl/drawings/_rels/drawing" + d + ".xml.rels", rels + "</Relationships>");
    }
    entries.emplace_back("xl/worksheets/sheet" + n + ".xml", SheetXml(s, drawing));
  }
  book << "</sheets>";
  // Sheets printed across pages repeat their title columns on every page.
  std::string titles;
  // Only sheets that XlsxPrintLayout spreads across pages get an entry, and an empty setting
  // becomes column A, matching the one title column the layout assumes.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (XlsxPrintLayout(sheets[i]).FitToWidth) continue;
    std::string name = sheets[i].Name.empty() ? "Sheet" + std::to_string(i + 1) : sheets[i].Name, quoted;
    // Inside a quoted sheet name an apostrophe is doubled: Q1's becomes 'Q1''s'!$A:$A. XML
    // escaping comes after this, over the whole reference.
    for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    const std::string& columns = sheets[i].PageSetup.PrintTitleColumns;
    // localSheetId is the sheet's position from 0, unlike sheetId above, which counts from 1.
    titles += "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" + std::to_string(i) + "\">" +
              XmlEscape("'" + quoted + "'!" + (columns.empty() ? std::string("$A:$A") : columns)) +
              "</definedName>";
  }
  // The schema places defined names after the sheets and allows no empty list, so the element is
  // left out when there are none.
  if (!titles.empty()) book << "<definedNames>" << titles << "</definedNames>";
  book << "</workbook>";
  bookRels << Relationship("rIdStyles", "styles", "styles.xml") << "</Relationships>";
  types << "</Types>";
  entries.emplace_back("[Content_Types].xml", types.str());
  entries.emplace_back("_rels/.rels", std::string(kXmlHead) + "<Relationships xmlns=\"" + kRelNs + "\">" +
                                          Relationship("rId1", "officeDocument", "xl/workbook.xml") +
                                          "</Relationships>");
  entries.emplace_back("xl/workbook.xml", book.str());
  entries.emplace_back("xl/_rels/workbook.xml.rels", bookRels.str());
  entries.emplace_back("xl/styles.xml", std::string(kXmlHead) + kStylesXml);
  return WritePackage(file, entries);
}
