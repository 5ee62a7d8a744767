#pragma once
// Capability advice tables: ranges of a capability value (Ca, Cp, the
// overall capability) mapped to a grade and an advice text. Each table has
// built-in entries whose texts come from the string table, so they follow
// the interface language; a table file of its name in the current folder
// replaces them.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/arrays.h"
#include "spc/textio.h"

class TValRange {
 public:
  TValRange(float a = 0.0f, float b = 0.0f) : Low(a <= b ? a : b), High(a <= b ? b : a) {}
  float Low, High;
};

class TIDMsg {
 public:
  TIDMsg(std::string id = std::string(), std::string message = std::string())
      : Id(std::move(id)), Message(std::move(message)) {}
  std::string Id;       // the grade
  std::string Message;  // the advice
};

class TValMsg : public TIDMsg, public TValRange {
 public:
  TValMsg() = default;
  TValMsg(std::string id, std::string message, TValRange range)
      : TIDMsg(std::move(id), std::move(message)), TValRange(range) {}
};

inline constexpr int MaxAdviceEntries = 10000;

class TValTab : public TMapArr<TValMsg> {
 public:
  TValTab(std::string title, std::string fileName);
  ~TValTab() override {}

  std::string FileName;
  std::string Title;

  virtual int LoadDefaults() { return 0; }
  virtual int Reserved() { return 0; }
  // The first entry whose range holds v (bounds included); empty texts when
  // none does.
  virtual TIDMsg Lookup(float v) const;
  // Writes the table to path (FileName when empty); false when it cannot be
  // written (a previous file stays as it was).
  virtual bool Save(const std::string& path = std::string()) const;

  // A table file's content: the title and the entries, appended. False, and
  // the table unchanged, when it is short or a count is out of bounds.
  bool ReadTable(std::string_view data, std::string* error = nullptr);
  void WriteTable(std::ostream& os) const;

 protected:
  // The file when it exists and reads, else LoadDefaults. A damaged file is
  // reported to the diagnostics sink.
  void LoadFileOrDefaults();
};

class TCaHlp : public TValTab {
 public:
  explicit TCaHlp(const std::string& fileName = "Ca.txt");
  int LoadDefaults() override;
};

class TCpHlp : public TValTab {
 public:
  explicit TCpHlp(const std::string& fileName = "Cp.txt");
  int LoadDefaults() override;
};

class TCpkHlp : public TCpHlp {
 public:
  explicit TCpkHlp(const std::string& fileName = "Cpk.txt");
};

class TCpPHlp : public TValTab {
 public:
  explicit TCpPHlp(const std::string& fileName = "CpP.txt");
  int LoadDefaults() override;
};

class THlpExpert {
 public:
  virtual ~THlpExpert() {}
  std::unique_ptr<TValTab> Ca, Cp, Cpk, CpP;
  // Builds all four tables anew (in the current language, from the files in
  // the current folder). Returns 1.
  virtual int Reload();
};

// The process-wide holder (empty until the first Reload).
THlpExpert& HlpExpert();
