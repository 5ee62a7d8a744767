#include "platform/office/officefiles.h"

#include <xlsxwriter.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

std::string TempBeside(const std::string& file) {
  return file + ".tmp" + std::to_string(::getpid());
}

bool Commit(const std::string& tmp, const std::string& file) {
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) std::filesystem::remove(tmp, ec);
  return !ec;
}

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

std::string Runs(const TDocxParagraph& p) {
  std::ostringstream rpr;
  if (!p.FontName.empty() || p.FontSize > 0) {
    rpr << "<w:rPr>";
    if (!p.FontName.empty()) {
      std::string f = XmlEscape(p.FontName);
      rpr << "<w:rFonts w:ascii=\"" << f << "\" w:hAnsi=\"" << f << "\" w:eastAsia=\"" << f << "\"/>";
    }
    if (p.FontSize > 0) {
      int half = int(p.FontSize * 2 + 0.5f);
      rpr << "<w:sz w:val=\"" << half << "\"/><w:szCs w:val=\"" << half << "\"/>";
    }
    rpr << "</w:rPr>";
  }
  std::ostringstream out;
  std::string chunk;
  auto flush = [&] {
    if (chunk.empty()) return;
    out << "<w:r>" << rpr.str() << "<w:t xml:space=\"preserve\">" << XmlEscape(chunk) << "</w:t></w:r>";
    chunk.clear();
  };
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

std::string PictureRun(int id, int w, int h) {
  // 96 dpi pixels to EMU (914400 per inch).
  long long cx = (long long)w * 9525, cy = (long long)h * 9525;
  std::ostringstream o;
  o << "<w:r><w:drawing><wp:inline><wp:extent cx=\"" << cx << "\" cy=\"" << cy << "\"/>"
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

const char* kJc[] = {"left", "center", "right", "both"};

bool AddEntry(zip_t* z, const std::string& name, const std::string& data) {
  void* copy = malloc(data.size() ? data.size() : 1);
  if (!copy) return false;
  memcpy(copy, data.data(), data.size());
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

}  // namespace

bool WriteDocx(const std::string& file, const std::vector<TDocxParagraph>& paragraphs) {
  std::ostringstream body, rels;
  int pictures = 0;
  for (const auto& p : paragraphs) {
    body << "<w:p><w:pPr><w:jc w:val=\"" << kJc[(p.Alignment >= 0 && p.Alignment <= 3) ? p.Alignment : 0]
         << "\"/></w:pPr>" << Runs(p);
    if (!p.Png.empty()) {
      ++pictures;
      body << PictureRun(pictures, p.PictureWidth, p.PictureHeight);
      rels << "<Relationship Id=\"rIdImg" << pictures
           << "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/image"
           << pictures << ".png\"/>";
    }
    body << "</w:p>";
  }
  const std::string document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<w:body>" + body.str() + "<w:sectPr/></w:body></w:document>";
  const std::string types =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"png\" ContentType=\"image/png\"/>"
      "<Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
      "</Types>";
  const std::string rootRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/></Relationships>";
  const std::string docRels =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
      rels.str() + "</Relationships>";

  const std::string tmp = TempBeside(file);
  int err = 0;
  zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  bool ok = AddEntry(z, "[Content_Types].xml", types) && AddEntry(z, "_rels/.rels", rootRels) &&
            AddEntry(z, "word/document.xml", document) && AddEntry(z, "word/_rels/document.xml.rels", docRels);
  int n = 0;
  for (const auto& p : paragraphs) {
    if (!ok || p.Png.empty()) continue;
    ++n;
    ok = AddEntry(z, "word/media/image" + std::to_string(n) + ".png",
                  std::string(p.Png.begin(), p.Png.end()));
  }
  if (!ok) {
    zip_discard(z);
    std::remove(tmp.c_str());
    return false;
  }
  if (zip_close(z) != 0) {
    zip_discard(z);
    std::remove(tmp.c_str());
    return false;
  }
  return Commit(tmp, file);
}

bool WriteXlsx(const std::string& file, const std::vector<TXlsxSheet>& sheets) {
  const std::string tmp = TempBeside(file);
  lxw_workbook* wb = workbook_new(tmp.c_str());
  if (!wb) return false;
  bool ok = true;
  for (const auto& s : sheets) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, s.Name.empty() ? nullptr : s.Name.c_str());
    if (!ws) {
      ok = false;
      break;
    }
    for (const auto& [rc, cell] : s.Cells) {
      lxw_row_t r = lxw_row_t(rc.first - 1);
      lxw_col_t c = lxw_col_t(rc.second - 1);
      lxw_error e = cell.IsText ? worksheet_write_string(ws, r, c, cell.Text.c_str(), nullptr)
                                : worksheet_write_number(ws, r, c, cell.Number, nullptr);
      if (e != LXW_NO_ERROR) ok = false;
    }
    for (const auto& p : s.Pictures) {
      if (worksheet_insert_image_buffer(ws, lxw_row_t(p.Row - 1), lxw_col_t(p.Col - 1), p.Png.data(),
                                        p.Png.size()) != LXW_NO_ERROR)
        ok = false;
    }
  }
  if (workbook_close(wb) != LXW_NO_ERROR) ok = false;
  if (!ok) {
    std::remove(tmp.c_str());
    return false;
  }
  return Commit(tmp, file);
}
