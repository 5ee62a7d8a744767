/*
 * Imitates the Word and Excel automation objects: CreateOleObject gives an application object, and
 * Get, Set and Call find members by name and hand out small wrappers for documents, paragraphs,
 * sheets and cells. The wrappers share one report and hold no content themselves. Changes go
 * through Changed, which marks the report pending and lets the Qt event loop write it once for a
 * whole run of changes; OfficeFlush writes pending reports at once. The list of reports does not
 * own them, so an application object or wrapper has to keep a report alive until it is written.
 */
#include "platform/office/automation.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "platform/diag/diagnostics.h"
#include "platform/office/officefiles.h"
#include "platform/strings/strings.h"
#include "platform/ui/dialogs.h"

// ---------- variant ----------

std::shared_ptr<TOleObject> TOleVariant::Object() const {
  // get_if gives null when the variant holds another type; the second test catches a variant that
  // holds an empty pointer.
  if (auto* o = std::get_if<std::shared_ptr<TOleObject>>(&FValue); o && *o) return *o;
  throw EOleError("Variant does not reference an automation object");
}

// True becomes -1, as in COM. Floating values are rounded with halves away from zero, so 2.5 gives
// 3 and -2.5 gives -3. An empty variant gives 0, and an object throws.
int32_t TOleVariant::AsInt() const {
  return std::visit(
      [](const auto& v) -> int32_t {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) return v ? -1 : 0;
        else if constexpr (std::is_same_v<T, int32_t>) return v;
        else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) return int32_t(std::lround(v));
        else if constexpr (std::is_same_v<T, std::string>) {
          // stoi throws its own exceptions for text without a leading number and for values
          // outside int; callers see EOleError for both.
          try { return std::stoi(v); } catch (...) { throw EOleError("Could not convert variant to integer"); }
        } else if constexpr (std::is_same_v<T, std::monostate>) return 0;
        else throw EOleError("Could not convert variant to integer");
      },
      FValue);
}

// The floating types are taken as they are; what remains follows the rules of AsInt, including the
// error for an object.
double TOleVariant::AsDouble() const {
  if (auto* f = std::get_if<float>(&FValue)) return *f;
  if (auto* d = std::get_if<double>(&FValue)) return *d;
  return AsInt();
}

std::string TOleVariant::AsString() const {
  if (auto* s = std::get_if<std::string>(&FValue)) return *s;
  if (IsEmpty()) return {};
  if (std::holds_alternative<float>(FValue) || std::holds_alternative<double>(FValue)) {
    char buf[64];
    // Nine significant digits tell any two float values apart, which is why 0.1f comes out as
    // "0.100000001".
    std::snprintf(buf, sizeof buf, "%.9g", AsDouble());
    return buf;
  }
  // Booleans pass through AsInt as well, so true gives "-1".
  return std::to_string(AsInt());
}

TOleVariant TOleVariant::OlePropertyGet(const std::string& name, const std::vector<TOleVariant>& args) const {
  return Object()->Get(name, args);
}

// The last element is the value and those before it are the index arguments: {2, 3, "x"} sets "x"
// with the arguments 2 and 3.
void TOleVariant::OlePropertySet(const std::string& name, const std::vector<TOleVariant>& argsAndValue) const {
  if (argsAndValue.empty()) throw EOleError("Property " + name + ": no value");
  std::vector<TOleVariant> args(argsAndValue.begin(), argsAndValue.end() - 1);
  Object()->Set(name, args, argsAndValue.back());
}

TOleVariant TOleVariant::OleFunction(const std::string& name, const std::vector<TOleVariant>& args) const {
  return Object()->Call(name, args);
}

// The three base methods are the end of each name lookup: a derived class handles the names it
// knows and passes the others here, where they throw.
TOleVariant TOleObject::Get(const std::string& name, const std::vector<TOleVariant>&) {
  throw EOleError("Unknown name: " + name);
}
void TOleObject::Set(const std::string& name, const std::vector<TOleVariant>&, const TOleVariant&) {
  throw EOleError("Unknown name: " + name);
}
TOleVariant TOleObject::Call(const std::string& name, const std::vector<TOleVariant>&) {
  throw EOleError("Unknown name: " + name);
}

// ---------- settings and writing ----------

namespace {

// OfficeSettings hands this out by reference, so a change takes effect with the next write, also
// for reports that exist already.
TOfficeSettings gSettings;

// What both kinds of report share. Pending is set by Changed and cleared by WriteReport. Opened
// keeps later writes from opening the report again. FileName is empty until the first write picks
// a name, and every later write goes to that same file.
class TReport {
 public:
  virtual ~TReport() = default;
  virtual bool Write(const std::string& file) = 0;
  virtual std::string Extension() const = 0;
  bool Visible = false;
  bool Pending = false;
  bool Opened = false;
  std::string FileName;
};

// Weak pointers, so that OfficeFlush can reach the reports without keeping them alive. Track
// sweeps out the expired ones.
std::vector<std::weak_ptr<TReport>> gReports;

// The result of mkpath is not looked at; a folder that could not be made shows when NewReportFile
// fails to create its file there.
std::string OutputDir() {
  std::string dir = gSettings.OutputDir;
  if (dir.empty()) dir = (QDir::tempPath() + "/meskora-reports").toStdString();
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

// The first ReportN.ext whose number no report of either kind has, created
// empty at once (O_EXCL), so neither this run nor another one writes a
// second report over it.
std::string NewReportFile(const std::string& ext) {
  const std::string dir = OutputDir();
  for (int n = 1; n < 1000000; ++n) {
    const std::string base = dir + "/Report" + std::to_string(n), f = base + ext;
    const std::string other = base + (ext == ".docx" ? ".xlsx" : ".docx");
    // Both kinds share one numbering. With Report1.docx and Report2.xlsx in the folder, a new
    // document skips 1 and 2 and becomes Report3.docx.
    if (::access(other.c_str(), F_OK) == 0) continue;
    const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return f;
    }
    // Another error, such as a folder without write permission, would come back for every number,
    // so the search ends with an empty name.
    if (errno != EEXIST) break;
  }
  return std::string();
}

std::string Caption() {
  const QString app = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
  return app.isEmpty() ? std::string("Meskora") : app.toStdString();
}

// A copy through a temporary file beside the target, renamed over it only
// when complete.
bool CopyReport(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  const std::string tmp = to + ".~tmp";
  {
    // The enclosing block closes the stream before the rename below.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    // Brings errors from buffered bytes to light before the stream is tested.
    out.flush();
    if (!out || (!in.good() && !in.eof())) {
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), to.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// Opens the report and tells the operator where it is; when nothing could
// open it, offers to save a copy elsewhere.
void OpenAndTell(TReport& r) {
  // An Open function in the settings takes the place of the desktop's own opener, and its result
  // decides in the same way whether a copy is offered.
  const bool opened = gSettings.Open ? gSettings.Open(r.FileName)
                                     : QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(r.FileName)));
  if (opened) {
    Dialogs().MessageBox(nullptr, LoadStr(11970) + "\n" + r.FileName, Caption(), MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (Dialogs().MessageBox(nullptr, LoadStr(11971) + "\n" + r.FileName, Caption(), MB_YESNO | MB_ICONWARNING) !=
      IDYES)
    return;
  TSaveDialog dlg;
  dlg.Title = LoadStr(11973);
  // Extension has a leading dot, which the dialog's default extension and the comparison below do
  // without.
  const std::string ext = r.Extension().substr(1);
  dlg.Filter = (ext == "docx" ? "Word (*.docx)|*.docx" : "Excel (*.xlsx)|*.xlsx");
  dlg.DefaultExt = ext;
  dlg.FileName = QFileInfo(QString::fromStdString(r.FileName)).fileName().toStdString();
  if (!dlg.Execute() || dlg.FileName.empty()) return;
  if (!CopyReport(r.FileName, dlg.FileName))
    Dialogs().MessageBox(nullptr, LoadStr(11972) + "\n" + dlg.FileName, Caption(), MB_OK | MB_ICONERROR);
}

// Pending is cleared first, so a change that arrives while the report is written or shown can
// queue another write. After a failure nothing is queued either; the next change starts a new
// attempt.
bool WriteReport(TReport& r) {
  r.Pending = false;
  // The name is chosen once and kept, so later writes replace the report instead of starting
  // another number.
  if (r.FileName.empty()) r.FileName = NewReportFile(r.Extension());
  if (r.FileName.empty() || !r.Write(r.FileName)) {
    DiagWrite("Office: cannot write " + (r.FileName.empty() ? OutputDir() + "/Report*" + r.Extension() : r.FileName));
    return false;
  }
  if (gSettings.OnWritten) gSettings.OnWritten(r.FileName);
  if (r.Visible && !r.Opened && gSettings.OpenWithDesktop) {
    // Set before the call: a message box may run the event loop, where a queued write of this
    // report would otherwise open it a second time.
    r.Opened = true;
    OpenAndTell(r);
  }
  return true;
}

// Queues at most one write at a time: further changes before it runs return at the first test. The
// timer of zero length fires once control is back in the event loop, so the write sees all changes
// made until then. Without a Qt application only the mark is set, and OfficeFlush has to do the
// writing.
void Changed(const std::shared_ptr<TReport>& r) {
  if (r->Pending) return;
  r->Pending = true;
  // The timer holds a weak pointer so that it does not prolong the life of a report that has been
  // released.
  std::weak_ptr<TReport> w = r;
  if (QCoreApplication::instance()) {
    QTimer::singleShot(0, QCoreApplication::instance(), [w] {
      // Pending is tested again because OfficeFlush may have written the report since the timer
      // was set.
      if (auto r = w.lock(); r && r->Pending) WriteReport(*r);
    });
  }
}

// Clears out expired entries on each addition, so the list does not grow with reports that are
// long gone.
void Track(const std::shared_ptr<TReport>& r) {
  gReports.erase(std::remove_if(gReports.begin(), gReports.end(), [](auto& w) { return w.expired(); }),
                 gReports.end());
  gReports.push_back(r);
}

// The clipboard needs a GUI application; without one the image is null, which the Paste methods
// turn into an error.
QImage ClipboardImage() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return {};
  return QGuiApplication::clipboard()->image();
}

std::vector<uint8_t> PngBytes(const QImage& img) {
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// i is the position in args, counted from 0. The value returned is the caller's own index, counted
// from 1, and each caller checks its range.
int IndexArg(const std::vector<TOleVariant>& args, size_t i, const std::string& name) {
  if (args.size() <= i) throw EOleError(name + ": missing index");
  return args[i].AsInt();
}

// Converts to the base pointer first, since that is the type TOleVariant::Object looks for.
template <class T>
TOleVariant Obj(const std::shared_ptr<T>& p) {
  return TOleVariant(std::static_pointer_cast<TOleObject>(p));
}

// ---------- word processor ----------

struct TWordDoc : TReport {
  // Wrappers keep an index and not a pointer, because push_back may move the elements. Paragraphs
  // are only appended and never removed, so an index stays valid.
  std::vector<TDocxParagraph> Paragraphs;
  // A new document takes the page and language of the interface language
  // in use when it is added.
  TDocxPage Page = DefaultDocxPage(GetStringLanguage());
  std::string Extension() const override { return ".docx"; }
  bool Write(const std::string& file) override { return WriteDocx(file, Paragraphs, Page); }
};

// Refers to the font of one whole paragraph. A wrapper made for each request works on the same
// paragraph data, so it does not matter which of them sets a property.
class TWordFont : public TOleObject {
 public:
  TWordFont(std::shared_ptr<TWordDoc> d, size_t i) : FDoc(std::move(d)), FIndex(i) {}
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    auto& p = FDoc->Paragraphs.at(FIndex);
    if (name == "Size") p.FontSize = float(v.AsDouble());
    else if (name == "Name") p.FontName = v.AsString();
    else return TOleObject::Set(name, a, v);
    Changed(FDoc);
  }

 private:
  std::shared_ptr<TWordDoc> FDoc;
  size_t FIndex;
};

// Stands for the entire paragraph at FIndex: setting Text replaces all of its text, and Font leads
// to a wrapper with the same index.
class TWordRange : public TOleObject {
 public:
  TWordRange(std::shared_ptr<TWordDoc> d, size_t i) : FDoc(std::move(d)), FIndex(i) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Font") return Obj(std::make_shared<TWordFont>(FDoc, FIndex));
    if (name == "Text") return FDoc->Paragraphs.at(FIndex).Text;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "Text") return TOleObject::Set(name, a, v);
    FDoc->Paragraphs.at(FIndex).Text = v.AsString();
    Changed(FDoc);
  }
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name != "Paste") return TOleObject::Call(name, a);
    QImage img = ClipboardImage();
    // Tested before the paragraph is touched, so a failed paste leaves an earlier picture in
    // place. A successful one replaces it.
    if (img.isNull()) throw EOleError("Paste: the clipboard holds no picture");
    auto& p = FDoc->Paragraphs.at(FIndex);
    p.Png = PngBytes(img);
    p.PictureWidth = img.width();
    p.PictureHeight = img.height();
    Changed(FDoc);
    return {};
  }

 private:
  std::shared_ptr<TWordDoc> FDoc;
  size_t FIndex;
};

class TWordParagraph : public TOleObject {
 public:
  TWordParagraph(std::shared_ptr<TWordDoc> d, size_t i) : FDoc(std::move(d)), FIndex(i) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Range") return Obj(std::make_shared<TWordRange>(FDoc, FIndex));
    if (name == "Alignment") return FDoc->Paragraphs.at(FIndex).Alignment;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "Alignment") return TOleObject::Set(name, a, v);
    FDoc->Paragraphs.at(FIndex).Alignment = v.AsInt();
    Changed(FDoc);
  }

 private:
  std::shared_ptr<TWordDoc> FDoc;
  size_t FIndex;
};

// Callers count from 1 and the vector from 0, so Item(1) is Paragraphs[0].
class TWordParagraphs : public TOleObject {
 public:
  explicit TWordParagraphs(std::shared_ptr<TWordDoc> d) : FDoc(std::move(d)) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Count") return int32_t(FDoc->Paragraphs.size());
    return TOleObject::Get(name, a);
  }
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Add") {
      // A new document has one empty paragraph; Add appends another.
      FDoc->Paragraphs.push_back(TDocxParagraph{});
      Changed(FDoc);
      // The index is taken after the push_back: a second paragraph makes the size 2 and gets index
      // 1.
      return Obj(std::make_shared<TWordParagraph>(FDoc, FDoc->Paragraphs.size() - 1));
    }
    if (name == "Item") {
      int i = IndexArg(a, 0, name);
      // The test for values below 1 comes first, since a negative number cast to size_t would turn
      // into a huge one.
      if (i < 1 || size_t(i) > FDoc->Paragraphs.size()) throw EOleError("The requested member of the collection does not exist.");
      return Obj(std::make_shared<TWordParagraph>(FDoc, size_t(i - 1)));
    }
    return TOleObject::Call(name, a);
  }

 private:
  std::shared_ptr<TWordDoc> FDoc;
};

class TWordDocument : public TOleObject {
 public:
  explicit TWordDocument(std::shared_ptr<TWordDoc> d) : FDoc(std::move(d)) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Paragraphs") return Obj(std::make_shared<TWordParagraphs>(FDoc));
    // Empty until the first write has chosen a file; a caller that needs the name at once calls
    // OfficeFlush before.
    if (name == "FullName") return FDoc->FileName;
    return TOleObject::Get(name, a);
  }

 private:
  std::shared_ptr<TWordDoc> FDoc;
};

class TWordApp;

// Holds the application, whose Get in turn creates this class. The two methods that use its
// members are therefore defined after TWordApp.
class TWordDocuments : public TOleObject {
 public:
  explicit TWordDocuments(std::shared_ptr<TWordApp> app) : FApp(app) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override;
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override;

 private:
  std::shared_ptr<TWordApp> FApp;
};

// Owns the documents added through it. They hold no pointer back, so there is no cycle and they go
// away with the application object and the last wrapper.
class TWordApp : public TOleObject {
 public:
  std::vector<std::shared_ptr<TWordDoc>> Docs;
  std::shared_ptr<TWordDoc> Active;
  bool Visible = false;
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    // shared_from_this needs an object already owned by a shared_ptr, so the application has to be
    // created with make_shared, as CreateOleObject does.
    if (name == "Documents") return Obj(std::make_shared<TWordDocuments>(std::static_pointer_cast<TWordApp>(shared_from_this())));
    if (name == "ActiveDocument") {
      if (!Active) throw EOleError("This command is not available because no document is open.");
      return Obj(std::make_shared<TWordDocument>(Active));
    }
    if (name == "Visible") return Visible;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "Visible") return TOleObject::Set(name, a, v);
    Visible = v.AsInt() != 0;
    // Each document is marked as changed even if its content is not, because a report is opened
    // only as part of a write. One written while hidden is thus written again and then shown.
    for (auto& d : Docs) {
      d->Visible = Visible;
      Changed(d);
    }
  }
};

TOleVariant TWordDocuments::Get(const std::string& name, const std::vector<TOleVariant>& a) {
  if (name == "Count") return int32_t(FApp->Docs.size());
  return TOleObject::Get(name, a);
}

// A new document takes over the current Visible of the application and becomes the active one.
// Changed is called at once, so a document nobody fills in still gives a file.
TOleVariant TWordDocuments::Call(const std::string& name, const std::vector<TOleVariant>& a) {
  if (name != "Add") return TOleObject::Call(name, a);
  auto d = std::make_shared<TWordDoc>();
  d->Paragraphs.push_back(TDocxParagraph{});
  d->Visible = FApp->Visible;
  FApp->Docs.push_back(d);
  FApp->Active = d;
  Track(d);
  Changed(d);
  return Obj(std::make_shared<TWordDocument>(d));
}

// ---------- spreadsheet ----------

struct TExcelBook : TReport {
  // Gets its one sheet when the workbook is added and is not resized afterwards, which keeps the
  // sheet index in the wrappers valid.
  std::vector<TXlsxSheet> Sheets;
  std::string Extension() const override { return ".xlsx"; }
  bool Write(const std::string& file) override { return WriteXlsx(file, Sheets); }
};

// Cells are stored sparsely by row and column, both counted from 1. The arguments are the row and
// then the column, as in Cells(2, 3) for the third column of row 2.
class TExcelCells : public TOleObject {
 public:
  TExcelCells(std::shared_ptr<TExcelBook> b, size_t s) : FBook(std::move(b)), FSheet(s) {}
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "_Default" && name != "Item") return TOleObject::Set(name, a, v);
    int row = IndexArg(a, 0, name), col = IndexArg(a, 1, name);
    // These are the limits of an xlsx worksheet: 1048576 rows and 16384 columns.
    if (row < 1 || col < 1 || row > 1048576 || col > 16384) throw EOleError("Cells: index out of range");
    TXlsxCell cell;
    // Text is tested first, so an empty string is kept as a text cell, while an empty variant
    // removes the cell altogether.
    if (auto* s = std::get_if<std::string>(&v.Value())) {
      cell.IsText = true;
      cell.Text = *s;
    } else if (v.IsEmpty()) {
      FBook->Sheets.at(FSheet).Cells.erase({row, col});
      Changed(FBook);
      return;
    } else {
      cell.Number = v.AsDouble();
      // Number widens the value to double, so this mark is what remains to show that it came in as
      // a float.
      cell.IsSingle = std::holds_alternative<float>(v.Value());
    }
    FBook->Sheets.at(FSheet).Cells[{row, col}] = cell;
    Changed(FBook);
  }

 private:
  std::shared_ptr<TExcelBook> FBook;
  size_t FSheet;
};

class TExcelPageSetup : public TOleObject {
 public:
  TExcelPageSetup(std::shared_ptr<TExcelBook> b, size_t s) : FBook(std::move(b)), FSheet(s) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    TXlsxPageSetup& p = FBook->Sheets.at(FSheet).PageSetup;
    if (name == "Orientation") return int32_t(p.Landscape ? 2 : 1);
    if (name == "PrintTitleColumns") return p.PrintTitleColumns;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    TXlsxPageSetup& p = FBook->Sheets.at(FSheet).PageSetup;
    if (name == "Orientation") {
      const int o = v.AsInt();  // xlPortrait, xlLandscape
      // Checked before anything is stored, so a bad value leaves the orientation as it was.
      if (o != 1 && o != 2) throw EOleError("Unable to set the Orientation property of the PageSetup class");
      p.Landscape = o == 2;
    } else if (name == "PrintTitleColumns") {
      p.PrintTitleColumns = v.AsString();
    } else {
      return TOleObject::Set(name, a, v);
    }
    Changed(FBook);
  }

 private:
  std::shared_ptr<TExcelBook> FBook;
  size_t FSheet;
};

// Works on the sheet at FSheet in the shared workbook. Cells and PageSetup return wrappers with
// the same index, so what they set ends up in this sheet.
class TExcelSheet : public TOleObject {
 public:
  TExcelSheet(std::shared_ptr<TExcelBook> b, size_t s) : FBook(std::move(b)), FSheet(s) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Cells") return Obj(std::make_shared<TExcelCells>(FBook, FSheet));
    if (name == "PageSetup") return Obj(std::make_shared<TExcelPageSetup>(FBook, FSheet));
    if (name == "Name") return FBook->Sheets.at(FSheet).Name;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "Name") return TOleObject::Set(name, a, v);
    std::string n = v.AsString();
    // Excel's own rules for sheet names: not empty, no more than 31 characters and none of the
    // signs listed.
    if (n.empty() || n.size() > 31 || n.find_first_of("[]:*?/\\") != std::string::npos)
      throw EOleError("Invalid sheet name");
    FBook->Sheets.at(FSheet).Name = n;
    Changed(FBook);
  }
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name != "Paste") return TOleObject::Call(name, a);
    QImage img = ClipboardImage();
    if (img.isNull()) throw EOleError("Paste method of Worksheet class failed");
    // The picture goes at the left below the last row written (one row
    // left free), not over the cells; its size is its own in pixels.
    TXlsxSheet& sheet = FBook->Sheets.at(FSheet);
    int last = 0;
    for (const auto& c : sheet.Cells) last = std::max(last, c.first.first);
    // The height is rounded up to whole rows: a picture 50 pixels high at row 3 takes (50 + 19) /
    // 20 = 3 rows, and last becomes 6.
    for (const auto& p : sheet.Pictures) last = std::max(last, p.Row + (p.Height + 19) / 20);  // 20-pixel rows
    TXlsxPicture pic;
    pic.Png = PngBytes(img);
    // With cells down to row 4 the picture starts at row 6 and row 5 stays free. A sheet with no
    // cells or pictures starts at row 1.
    pic.Row = last ? last + 2 : 1;
    pic.Col = 1;
    pic.Width = img.width();
    pic.Height = img.height();
    sheet.Pictures.push_back(std::move(pic));
    Changed(FBook);
    return {};
  }

 private:
  std::shared_ptr<TExcelBook> FBook;
  size_t FSheet;
};

class TExcelSheets : public TOleObject {
 public:
  explicit TExcelSheets(std::shared_ptr<TExcelBook> b) : FBook(std::move(b)) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Count") return int32_t(FBook->Sheets.size());
    // Item can be asked for as a property or called as a function; both end up in the same range
    // check.
    if (name == "Item") return Call(name, a);
    return TOleObject::Get(name, a);
  }
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name != "Item") return TOleObject::Call(name, a);
    int i = IndexArg(a, 0, name);
    if (i < 1 || size_t(i) > FBook->Sheets.size()) throw EOleError("Subscript out of range");
    return Obj(std::make_shared<TExcelSheet>(FBook, size_t(i - 1)));
  }

 private:
  std::shared_ptr<TExcelBook> FBook;
};

class TExcelWorkbook : public TOleObject {
 public:
  explicit TExcelWorkbook(std::shared_ptr<TExcelBook> b) : FBook(std::move(b)) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Worksheets") return Obj(std::make_shared<TExcelSheets>(FBook));
    // Empty until the workbook's first write, as for a document.
    if (name == "FullName") return FBook->FileName;
    return TOleObject::Get(name, a);
  }

 private:
  std::shared_ptr<TExcelBook> FBook;
};

class TExcelApp;

class TExcelWorkbooks : public TOleObject {
 public:
  explicit TExcelWorkbooks(std::shared_ptr<TExcelApp> app) : FApp(app) {}
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override;
  TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& a) override;

 private:
  std::shared_ptr<TExcelApp> FApp;
};

// Owns its workbooks in the same way as TWordApp owns its documents, but keeps no active one; a
// caller reaches them through Workbooks and their number.
class TExcelApp : public TOleObject {
 public:
  std::vector<std::shared_ptr<TExcelBook>> Books;
  bool Visible = false;
  TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& a) override {
    if (name == "Workbooks") return Obj(std::make_shared<TExcelWorkbooks>(std::static_pointer_cast<TExcelApp>(shared_from_this())));
    if (name == "Visible") return Visible;
    return TOleObject::Get(name, a);
  }
  void Set(const std::string& name, const std::vector<TOleVariant>& a, const TOleVariant& v) override {
    if (name != "Visible") return TOleObject::Set(name, a, v);
    Visible = v.AsInt() != 0;
    // Queues a write for each workbook, since one that becomes visible is opened only while it is
    // being written.
    for (auto& b : Books) {
      b->Visible = Visible;
      Changed(b);
    }
  }
};

TOleVariant TExcelWorkbooks::Get(const std::string& name, const std::vector<TOleVariant>& a) {
  if (name == "Count") return int32_t(FApp->Books.size());
  if (name == "Item") return Call(name, a);
  return TOleObject::Get(name, a);
}

TOleVariant TExcelWorkbooks::Call(const std::string& name, const std::vector<TOleVariant>& a) {
  if (name == "Add") {
    // -4167 (xlWBATWorksheet) and no argument both give one worksheet.
    auto b = std::make_shared<TExcelBook>();
    b->Sheets.push_back(TXlsxSheet{"Sheet1", {}, {}, {}});
    // Taken over now, so a workbook added after the application was made visible is opened on its
    // first write.
    b->Visible = FApp->Visible;
    FApp->Books.push_back(b);
    Track(b);
    Changed(b);
    return Obj(std::make_shared<TExcelWorkbook>(b));
  }
  if (name == "Item") {
    int i = IndexArg(a, 0, name);
    if (i < 1 || size_t(i) > FApp->Books.size()) throw EOleError("Subscript out of range");
    // Workbooks are numbered in the order they were added, and none is removed, so a number keeps
    // its meaning for the life of the application object.
    return Obj(std::make_shared<TExcelWorkbook>(FApp->Books[size_t(i - 1)]));
  }
  return TOleObject::Call(name, a);
}

}  // namespace

// Each call makes a new application with no documents, unconnected to earlier ones. The names are
// compared exactly, with regard to case.
TOleVariant CreateOleObject(const std::string& progId) {
  if (progId == "Word.Application") return Obj(std::make_shared<TWordApp>());
  if (progId == "Excel.Application") return Obj(std::make_shared<TExcelApp>());
  throw EOleError("Invalid class string");
}

TOfficeSettings& OfficeSettings() { return gSettings; }

// Writes the reports that are pending, without waiting for the event loop; a timer still queued
// for one of them then finds nothing to do. WriteReport stands before "&& ok", so a failure does
// not keep the remaining reports from being written, but the result is still false.
bool OfficeFlush() {
  bool ok = true;
  for (auto& w : gReports)
    if (auto r = w.lock(); r && r->Pending) ok = WriteReport(*r) && ok;
  return ok;
}
