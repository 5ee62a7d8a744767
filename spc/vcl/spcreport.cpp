#include "spc/vcl/spcreport.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/strings/strings.h"
#include "spc/tableblocks.h"
#include "spc/vcl/spcexcel.h"

namespace {

struct TCell {
  std::string Text;
  TColor Color = clBlack;
};
using TRow = std::vector<TCell>;

// The summary's cells as the shared summary writer puts them.
class TCollectingWriter : public TSpcCellWriter {
 public:
  void Text(int row, int col, const std::string& text) override { Cells[{row, col}] = text; }
  std::map<std::pair<int, int>, std::string> Cells;
};

// The pieces a text may be broken between: a run of non-blank ASCII
// characters is one piece, every other character one piece of its own,
// a blank a piece of its own that a line never starts with.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80 && c != ' ') {
      word += text[i++];
      continue;
    }
    if (!word.empty()) out.push_back(word), word.clear();
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  if (!word.empty()) out.push_back(word);
  return out;
}

class TReportLayout {
 public:
  TReportLayout(TCanvas& canvas, TSpcPrintPlan& plan) : C(canvas), Plan(plan) {
    TextH = std::max(1, C.TextHeight("Hi"));
    Pad = std::max(2, TextH / 3);
    LineH = TextH + Pad;
    Margin = std::max(2, TextH / 2);
    NewPage();
  }

  int Avail() const { return Plan.PageWidth - 2 * Margin; }
  int Width(const std::string& s) { return s.empty() ? 0 : C.TextWidth(s); }

  // The widest piece that cannot be broken.
  int LongestPiece(const std::string& s) {
    int w = 0;
    for (const std::string& p : Pieces(s))
      if (p != " ") w = std::max(w, Width(p));
    return w;
  }

  std::vector<std::string> Wrap(const std::string& text, int width) {
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& p : Pieces(text)) {
      if (line.empty() && p == " ") continue;
      if (!line.empty() && Width(line + p) > width) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line.clear();
        if (p == " ") continue;
      }
      line += p;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty() || lines.empty()) lines.push_back(line);
    return lines;
  }

  void NewPage() {
    Plan.Pages.emplace_back();
    Y = Margin;
    Fresh = true;
  }

  void Skip(int lines) {
    if (!Fresh) Y += lines * LineH;
  }

  int RowHeight(const std::vector<int>& widths, const TRow& row) {
    std::size_t lines = 1;
    for (std::size_t k = 0; k < row.size() && k < widths.size(); ++k)
      lines = std::max(lines, Wrap(row[k].Text, widths[k] - Pad).size());
    return int(lines) * LineH;
  }

  bool Room(int height) const { return Y + height <= Plan.PageHeight - Margin; }

  // One row at the current position; a row that does not fit goes to the
  // next page, under the heading when there is one.
  void Row(const std::vector<int>& widths, const TRow& row, const TRow* heading) {
    const int h = RowHeight(widths, row);
    if (!Room(h) && !Fresh) {
      NewPage();
      if (heading) Row(widths, *heading, nullptr);
    }
    int x = Margin;
    for (std::size_t k = 0; k < row.size() && k < widths.size(); ++k) {
      const std::vector<std::string> lines = Wrap(row[k].Text, widths[k] - Pad);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        TSpcPrintItem item;
        item.X = x + Pad / 2;
        item.Y = Y + int(i) * LineH + Pad / 2;
        item.W = Width(lines[i]);
        item.H = TextH;
        item.Text = lines[i];
        item.Color = row[k].Color;
        Plan.Pages.back().push_back(item);
      }
      x += widths[k];
    }
    Y += h;
    Fresh = false;
  }

  // A table under its heading: it starts on a new page when the heading and
  // its first row do not fit.
  void Table(const std::vector<int>& widths, const TRow& heading, const std::vector<TRow>& rows) {
    const int first = RowHeight(widths, heading) + (rows.empty() ? 0 : RowHeight(widths, rows[0]));
    if (!Room(first) && !Fresh) NewPage();
    Row(widths, heading, nullptr);
    for (const TRow& r : rows) Row(widths, r, &heading);
  }

  // Column widths for the cells of each column: as wide as their texts when
  // that fits the page, else each between its narrowest (the widest piece
  // of a breakable column, the widest text of the others) and its full
  // width. Empty when even the narrowest widths do not fit.
  std::vector<int> Fit(const std::vector<std::vector<const TCell*>>& columns, const std::vector<bool>& breakable,
                       int avail) {
    std::vector<int> full, least;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      int f = 0, l = 0;
      for (const TCell* c : columns[k]) {
        f = std::max(f, Width(c->Text));
        l = std::max(l, breakable[k] ? LongestPiece(c->Text) : Width(c->Text));
      }
      full.push_back(f + Pad + 1);
      least.push_back(l + Pad + 1);
    }
    long long sumFull = 0, sumLeast = 0;
    for (std::size_t k = 0; k < full.size(); ++k) sumFull += full[k], sumLeast += least[k];
    if (sumFull <= avail) return full;
    if (sumLeast > avail) return {};
    const long long extra = avail - sumLeast, span = sumFull - sumLeast;
    std::vector<int> out;
    for (std::size_t k = 0; k < full.size(); ++k)
      out.push_back(least[k] + int(extra * (full[k] - least[k]) / std::max(1LL, span)));
    return out;
  }

  TCanvas& C;
  TSpcPrintPlan& Plan;
  int TextH = 0, Pad = 0, LineH = 0, Margin = 0, Y = 0;
  bool Fresh = true;  // nothing on the page yet
};

std::vector<std::vector<const TCell*>> Columns(const TRow& heading, const std::vector<TRow>& rows) {
  std::vector<std::vector<const TCell*>> cols(heading.size());
  for (std::size_t k = 0; k < heading.size(); ++k) cols[k].push_back(&heading[k]);
  for (const TRow& r : rows)
    for (std::size_t k = 0; k < r.size() && k < cols.size(); ++k) cols[k].push_back(&r[k]);
  return cols;
}

// The whole report at one font size; false when a table cannot fit.
bool Lay(TReportLayout& l, TMyFile* header, TSpcObj& obj) {
  // The report header: field 0, then two fields a row.
  if (header && header->GetFieldCount() > 0) {
    const int count = header->GetFieldCount();
    auto text = [&](int i) {
      const std::string* s = header->GetField(i);
      return s ? *s : std::string();
    };
    std::vector<TRow> rows;
    rows.push_back({{header->GetFieldLabel(0)}, {text(0)}, {}, {}});
    for (int i = 1; i < count; i += 2) {
      TRow r{{header->GetFieldLabel(i)}, {text(i)}, {}, {}};
      if (i + 1 < count) r[2] = {header->GetFieldLabel(i + 1)}, r[3] = {text(i + 1)};
      rows.push_back(r);
    }
    int label = 0;
    for (const TRow& r : rows) label = std::max({label, l.Width(r[0].Text), l.Width(r[2].Text)});
    label = std::min(label + l.Pad + 1, l.Avail() / 4);
    const int value = (l.Avail() - 2 * label) / 2;
    const std::vector<int> widths{label, value, label, value};
    for (const TRow& r : rows)
      for (const TCell& c : r)
        if (l.LongestPiece(c.Text) + l.Pad + 1 > label && l.LongestPiece(c.Text) + l.Pad + 1 > value) return false;
    for (const TRow& r : rows) l.Row(widths, r, nullptr);
    l.Skip(1);
  }

  // The summary: the shared summary's cells, columns 1 to 12.
  TCollectingWriter summary;
  WriteSpcSummary(summary, 0, obj);
  const int features = obj.Features.GetCount();
  TRow heading(12);
  for (int k = 2; k <= 12; ++k) heading[std::size_t(k - 1)].Text = summary.Cells[{1, k}];
  std::vector<TRow> rows;
  for (int i = 0; i < features; ++i) {
    TRow r(12);
    for (int k = 1; k <= 12; ++k) {
      auto it = summary.Cells.find({2 + i, k});
      if (it != summary.Cells.end()) r[std::size_t(k - 1)].Text = it->second;
    }
    rows.push_back(r);
  }
  // Headings and names wrap; numbers never do.
  std::vector<bool> breakable(12, false);
  breakable[1] = true;
  {
    auto cols = Columns(heading, rows);
    // A heading may wrap in any column: its pieces count, not its width.
    std::vector<int> widths;
    std::vector<TCell> pieces(12);
    for (std::size_t k = 0; k < 12; ++k) {
      cols[k].erase(cols[k].begin());
      std::string widest;
      for (const std::string& p : Pieces(heading[k].Text))
        if (l.Width(p) > l.Width(widest)) widest = p;
      pieces[k].Text = widest;
      cols[k].push_back(&pieces[k]);
    }
    widths = l.Fit(cols, breakable, l.Avail());
    if (widths.empty()) return false;
    // Give the headings their full width where the page has room left.
    int used = 0;
    for (int w : widths) used += w;
    for (std::size_t k = 0; k < 12 && used < l.Avail(); ++k) {
      const int want = l.Width(heading[k].Text) + l.Pad + 1;
      if (want > widths[k]) {
        const int add = std::min(want - widths[k], l.Avail() - used);
        widths[k] += add;
        used += add;
      }
    }
    l.Table(widths, heading, rows);
  }
  l.Skip(1);

  // The values: the sample numbers, then one column per test, in bands of
  // as many tests as fit side by side.
  TMapArr<TSpcTest>& tests = obj.Tests;
  int start = 0;
  while (start < tests.GetCount()) {
    int most = 0;
    std::vector<int> widths;
    TRow head;
    std::vector<TRow> band;
    // The widest band that fits, from start on.
    for (int end = start + 1; end <= tests.GetCount(); ++end) {
      TRow h{{LoadStr(9711)}};
      int n = 0;
      for (int i = start; i < end; ++i) {
        h.push_back({tests.At(i).Feature.Name});
        n = std::max(n, tests.At(i).GetCount());
      }
      std::vector<TRow> rows2;
      for (int j = 0; j < n; ++j) {
        TRow r{{std::to_string(j + 1)}};
        for (int i = start; i < end; ++i) {
          const TSpcTest& t = tests.At(i);
          TCell c;
          if (j < t.GetCount()) {
            c.Text = FormatTestValue(t.At(j), t.Feature);
            c.Color = t.Feature.IsPass(t.At(j).Value) ? clBlack : clRed;
          }
          r.push_back(c);
        }
        rows2.push_back(r);
      }
      std::vector<bool> brk(h.size(), false);
      // The names wrap: their column is at least as wide as its values.
      auto cols = Columns(h, rows2);
      std::vector<TCell> pieces(h.size());
      for (std::size_t k = 0; k < h.size(); ++k) {
        cols[k].erase(cols[k].begin());
        std::string widest;
        for (const std::string& p : Pieces(h[k].Text))
          if (l.Width(p) > l.Width(widest)) widest = p;
        pieces[k].Text = widest;
        cols[k].push_back(&pieces[k]);
      }
      std::vector<int> w = l.Fit(cols, brk, l.Avail());
      if (w.empty()) break;
      // Names as wide as the page allows.
      int used = 0;
      for (int x : w) used += x;
      for (std::size_t k = 0; k < h.size() && used < l.Avail(); ++k) {
        const int want = l.Width(h[k].Text) + l.Pad + 1;
        if (want > w[k]) {
          const int add = std::min(want - w[k], l.Avail() - used);
          w[k] += add;
          used += add;
        }
      }
      most = end;
      widths = w;
      head = h;
      band = rows2;
    }
    if (most == 0) return false;  // not even one test fits
    l.Table(widths, head, band);
    l.Skip(1);
    start = most;
  }
  return true;
}

}  // namespace

TSpcPrintPlan PlanSpcReport(TCanvas& measure, int dpi, int pageWidth, int pageHeight, TMyFile* header,
                            TSpcObj& obj) {
  TSpcPrintPlan plan;
  for (int points = 8; points >= 3; --points) {
    plan = TSpcPrintPlan();
    plan.PageWidth = pageWidth;
    plan.PageHeight = pageHeight;
    plan.FontPixels = std::max(1, int(std::lround(points * dpi / 72.0)));
    measure.Font->SetHeight(-plan.FontPixels);
    TReportLayout layout(measure, plan);
    if (Lay(layout, header, obj)) break;
  }
  return plan;
}

void DrawSpcReportPage(TCanvas& canvas, const TSpcPrintPlan& plan, int page) {
  if (page < 0 || page >= int(plan.Pages.size())) return;
  const TColor saved = canvas.Font->Color;
  canvas.Font->SetHeight(-plan.FontPixels);
  canvas.Brush->Style = bsClear;
  for (const TSpcPrintItem& item : plan.Pages[std::size_t(page)]) {
    canvas.Font->Color = item.Color;
    canvas.TextOut(item.X, item.Y, item.Text);
  }
  canvas.Font->Color = saved;
}
