#pragma once
// Test helpers that look at office files as a real office suite shows them:
// LibreOffice headless converts them to PDF (one start for all files, with a
// private profile), poppler's tools give page sizes, text and page pictures.
// Tests skip, saying so, where the tools are missing.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace office_render {

inline std::string Run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline bool Have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Empty when every tool is there, else what is missing.
inline std::string Missing() {
  std::string missing;
  for (const char* t : {"soffice", "pdfinfo", "pdftotext", "pdftoppm"})
    if (!Have(t)) missing += std::string(missing.empty() ? "" : ", ") + t;
  return missing;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Converts every file to PDF in outDir in one LibreOffice start; returns
// the PDF of each file (empty where none came out).
inline std::vector<std::string> ToPdf(const std::vector<std::string>& files, const std::string& outDir) {
  const std::string profile = outDir + "/lo-profile";
  // A hung start must not hold the test run.
  std::string cmd = "timeout 180 soffice -env:UserInstallation=file://" + profile +
                    " --headless --norestore --convert-to pdf --outdir " + Quote(outDir);
  for (const std::string& f : files) cmd += " " + Quote(f);
  Run(cmd + " >/dev/null 2>&1");
  std::vector<std::string> pdfs;
  for (const std::string& f : files) {
    const std::string pdf = outDir + "/" + std::filesystem::path(f).stem().string() + ".pdf";
    pdfs.push_back(std::filesystem::exists(pdf) ? pdf : std::string());
  }
  return pdfs;
}

struct TPageSize {
  double Width = 0, Height = 0;  // points
};

inline int PageCount(const std::string& pdf) {
  const std::string info = Run("pdfinfo " + Quote(pdf) + " 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

// The size of every page.
inline std::vector<TPageSize> PageSizes(const std::string& pdf) {
  const int pages = PageCount(pdf);
  const std::string info =
      Run("pdfinfo -f 1 -l " + std::to_string(pages) + " " + Quote(pdf) + " 2>/dev/null");
  std::vector<TPageSize> sizes;
  for (size_t at = info.find(" size: "); at != std::string::npos; at = info.find(" size: ", at + 1)) {
    TPageSize s;
    if (std::sscanf(info.c_str() + at, " size: %lf x %lf", &s.Width, &s.Height) == 2) sizes.push_back(s);
  }
  return sizes;
}

inline std::string Text(const std::string& pdf) {
  return Run("pdftotext -layout " + Quote(pdf) + " - 2>/dev/null");
}

// Page page (from 1) at 72 dpi, so one pixel is one point.
inline QImage Page(const std::string& pdf, int page) {
  const std::string prefix = pdf + ".page" + std::to_string(page);
  Run("pdftoppm -r 72 -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
      Quote(pdf) + " " + Quote(prefix) + " 2>/dev/null");
  return QImage(QString::fromStdString(prefix + ".png"));
}

// The bounding box of the pixels that pass test; empty when none do.
inline QRect Box(const QImage& img, const std::function<bool(QRgb)>& test) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (test(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

inline bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; }

// One entry of a zip package as text, empty when unreadable.
inline std::string ZipEntry(const std::string& file, const std::string& name) {
  return Run("/usr/bin/python3 -c 'import sys, zipfile; "
             "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())' " +
             Quote(file) + " " + Quote(name) + " 2>/dev/null");
}

}  // namespace office_render
