#pragma once
// The printed SPC report: the report header of the measurement document,
// the summary table (one row per SPC feature with its limits and its test's
// statistics) and the table of every collected value, laid out on pages of
// a given size. The layout is made first, measured with the printer's font,
// so the page count is known before printing and every text has its box:
// a table too wide for the page wraps its headings and names, then the
// font shrinks; tests that do not fit side by side go into further bands
// of columns; rows that do not fit continue on the next page under the
// repeated headings. Every value is printed once, inside the page.
#include <string>
#include <vector>

#include "geometry/document/docfiles.h"
#include "platform/vcl/canvas.h"
#include "spc/program.h"

struct TSpcPrintItem {
  int X = 0, Y = 0, W = 0, H = 0;  // the text's box in page pixels
  std::string Text;
  TColor Color = clBlack;
};

struct TSpcPrintPlan {
  int FontPixels = 0;  // the font height the items were measured with
  int PageWidth = 0, PageHeight = 0;
  std::vector<std::vector<TSpcPrintItem>> Pages;
};

// The report at 8 points (smaller when its tables need it) on pages of
// pageWidth x pageHeight pixels at dpi; measure is any canvas, its font is
// changed. header may be null.
TSpcPrintPlan PlanSpcReport(TCanvas& measure, int dpi, int pageWidth, int pageHeight, TMyFile* header,
                            TSpcObj& obj);
// One page of the plan (nothing for a page beyond it).
void DrawSpcReportPage(TCanvas& canvas, const TSpcPrintPlan& plan, int page);
