#pragma once
// The office stand-in: the automation calls the system makes of a word
// processor ("Word.Application") and a spreadsheet ("Excel.Application"),
// answered by an in-process object model that writes real files (.docx and
// .xlsx) and opens them with the desktop's default program, as the original
// showed the report in the office program.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

class EOleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TOleObject;

// A value passed to or returned by an automation call: empty, a number, a
// text (UTF-8), or an automation object.
class TOleVariant {
 public:
  using TValue = std::variant<std::monostate, bool, int32_t, float, double, std::string,
                              std::shared_ptr<TOleObject>>;
  TOleVariant() = default;
  TOleVariant(bool v) : FValue(v) {}
  TOleVariant(int32_t v) : FValue(v) {}
  TOleVariant(float v) : FValue(v) {}
  TOleVariant(double v) : FValue(v) {}
  TOleVariant(const char* v) : FValue(std::string(v)) {}
  TOleVariant(std::string v) : FValue(std::move(v)) {}
  TOleVariant(std::shared_ptr<TOleObject> o) : FValue(std::move(o)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(FValue); }
  const TValue& Value() const { return FValue; }
  std::shared_ptr<TOleObject> Object() const;  // throws EOleError when not an object
  int32_t AsInt() const;
  double AsDouble() const;
  std::string AsString() const;

  // Late-bound calls by name, as the automation interface is used.
  TOleVariant OlePropertyGet(const std::string& name, const std::vector<TOleVariant>& args = {}) const;
  void OlePropertySet(const std::string& name, const std::vector<TOleVariant>& argsAndValue) const;
  void OlePropertySet(const std::string& name, const TOleVariant& value) const {
    OlePropertySet(name, std::vector<TOleVariant>{value});
  }
  TOleVariant OleFunction(const std::string& name, const std::vector<TOleVariant>& args = {}) const;
  void OleProcedure(const std::string& name, const std::vector<TOleVariant>& args = {}) const {
    OleFunction(name, args);
  }

 private:
  TValue FValue;
};

class TOleObject : public std::enable_shared_from_this<TOleObject> {
 public:
  virtual ~TOleObject() = default;
  // Unknown names throw EOleError, as an automation server reports them.
  virtual TOleVariant Get(const std::string& name, const std::vector<TOleVariant>& args);
  virtual void Set(const std::string& name, const std::vector<TOleVariant>& args, const TOleVariant& value);
  virtual TOleVariant Call(const std::string& name, const std::vector<TOleVariant>& args);
};

// Creates "Word.Application" or "Excel.Application"; anything else throws
// EOleError ("Invalid class string"), as the platform did.
TOleVariant CreateOleObject(const std::string& progId);

// Where the reports go and what happens after they are written.
// A report gets a file name of its own (ReportN with the first N free in
// the folder, taken at once so another run cannot take it too): no earlier
// report is ever written over. When first written, a visible report is
// opened, and the operator is told the file's path through the dialog
// service; when no program could open it, he is told so and offered to save
// a copy elsewhere.
struct TOfficeSettings {
  std::string OutputDir;                 // empty: <temp>/meskora-reports
  bool OpenWithDesktop = true;           // open and tell, once, when first written
  // Opens a written file; empty: the desktop's default program.
  std::function<bool(const std::string& file)> Open;
  std::function<void(const std::string& file)> OnWritten;  // after every write
};
TOfficeSettings& OfficeSettings();

// Reports are written when the event loop next runs after a change (so one
// export's many calls give one write). Flush writes every pending report now.
// Returns false when a write failed (reported through the diagnostics sink).
bool OfficeFlush();

// A sheet's "PageSetup" takes "Orientation" (1 portrait, 2 landscape) and
// "PrintTitleColumns" ("$A:$A"); see TXlsxPageSetup for how a sheet prints.
//
// "Paste" inserts the picture on the application's clipboard (QClipboard):
// in a document into the paragraph, scaled down to the text width when
// wider; on a sheet at column A below the last row, at its size in pixels.
// A new document takes page and language from the string table in use.
