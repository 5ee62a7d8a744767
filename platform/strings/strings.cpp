/*
 * Looks up numbered texts by language, parsing a language's table only when it is first needed.
 * One shared state holds the tables, the current language and the test texts, and the public
 * functions that use it take its mutex before they call Table. Table passes the raw text to
 * ParseStringTable, which touches no shared state, and keeps both the texts and the errors.
 * Replacing a table or resetting the state makes the next use parse again.
 */
#include "platform/strings/strings.h"

#include <mutex>

#include "platform/diag/diagnostics.h"
#include "platform/strings/string_data.h"
#include "platform/text/big5.h"

namespace {

const char* const kFallback = "zh-TW";

struct TTable {
  bool Parsed = false;
  // A view that owns nothing: it points into the compiled-in data or into a string held in
  // Replaced, which must stay unchanged until the table is parsed.
  std::string_view Source;
  std::map<int, std::string> Texts;
  std::vector<std::string> Errors;
};

struct TState {
  std::mutex Mutex;
  std::map<std::string, TTable> Tables;
  std::map<std::string, std::string> Replaced;  // test texts, owned here
  std::string Language = kFallback;
};

// Except during State's first call, the caller holds the mutex. Tables are left unparsed here.
void Reset(TState& s) {
  s.Tables.clear();
  s.Replaced.clear();
  for (std::size_t i = 0; i < kStringTableDataCount; ++i)
    s.Tables[kStringTableData[i].Language].Source =
        std::string_view(kStringTableData[i].Text, kStringTableData[i].Size);
  s.Language = kFallback;
}

TState& State() {
  // Built once, on first use, and never deleted, so texts can still be loaded while static objects
  // are being destroyed.
  static TState* s = [] {
    auto* st = new TState;
    Reset(*st);
    return st;
  }();
  return *s;
}

// The caller holds the mutex, and the pointer is good only while it does. Null means that the
// language has no table.
TTable* Table(TState& s, const std::string& code) {
  auto it = s.Tables.find(code);
  if (it == s.Tables.end()) return nullptr;
  TTable& t = it->second;
  if (!t.Parsed) {
    t.Texts = ParseStringTable(t.Source, &t.Errors);
    t.Parsed = true;
    // This runs with the mutex held, and the mutex is not recursive, so nothing DiagWrite reaches
    // may call LoadStr or its neighbours.
    for (const auto& e : t.Errors) DiagWrite("String table " + code + ": " + e);
  }
  return &t;
}

bool Unescape(std::string_view in, std::string& out, std::string& error) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i >= in.size()) {
      error = "backslash at the end of the text";
      return false;
    }
    switch (in[i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default:
        error = std::string("unknown escape \\") + in[i];
        return false;
    }
  }
  return true;
}

}  // namespace

std::map<int, std::string> ParseStringTable(std::string_view text, std::vector<std::string>* errors) {
  std::map<int, std::string> texts;
  int lineNo = 0;
  std::size_t pos = 0;
  auto fail = [&](const std::string& what) {
    if (errors) errors->push_back("line " + std::to_string(lineNo) + ": " + what);
  };
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    // For a last line without a newline this is one past the size, which ends the loop.
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      fail("no tab between number and text");
      continue;
    }
    const std::string_view idText = line.substr(0, tab);
    long long id = 0;
    // Nine digits at most keep the number at 999999999 or below, so the cast to int further down
    // loses nothing. Leading zeros are accepted: "0012" gives 12.
    bool ok = !idText.empty() && idText.size() <= 9;
    for (char c : idText) {
      ok = ok && c >= '0' && c <= '9';
      id = id * 10 + (c - '0');
    }
    if (!ok) {
      fail("bad number \"" + std::string(idText) + "\"");
      continue;
    }
    std::string value, error;
    if (!Unescape(line.substr(tab + 1), value, error)) {
      fail(error);
      continue;
    }
    if (!IsValidUtf8(value)) {
      fail("text is not UTF-8");
      continue;
    }
    // emplace does not overwrite, so the first text for a number stays and the later one is only
    // reported.
    if (!texts.emplace(static_cast<int>(id), std::move(value)).second)
      fail("number " + std::to_string(id) + " given twice");
  }
  return texts;
}

std::string LoadStr(int id) {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  // With zh-TW current, a missing number is looked up twice in the same table, with the same
  // result.
  for (const std::string& code : {s.Language, std::string(kFallback)}) {
    if (TTable* t = Table(s, code)) {
      auto it = t->Texts.find(id);
      if (it != t->Texts.end()) return it->second;
    }
  }
  return "";
}

bool SetStringLanguage(const std::string& code) {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  if (s.Tables.find(code) == s.Tables.end()) return false;
  s.Language = code;
  return true;
}

std::string GetStringLanguage() {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  return s.Language;
}

std::vector<std::string> StringLanguages() {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  std::vector<std::string> codes;
  for (const auto& [code, table] : s.Tables) codes.push_back(code);
  return codes;
}

std::vector<int> MissingStrings(const std::string& code) {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  std::vector<int> missing;
  TTable* base = Table(s, kFallback);
  if (!base) return missing;
  TTable* t = Table(s, code);
  for (const auto& [id, text] : base->Texts)
    if (!t || !t->Texts.count(id)) missing.push_back(id);
  return missing;
}

std::vector<std::string> StringTableErrors(const std::string& code) {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  TTable* t = Table(s, code);
  return t ? t->Errors : std::vector<std::string>{};
}

void ReplaceStringTable(const std::string& code, std::string_view text) {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  std::string& owned = s.Replaced[code];
  owned.assign(text);
  // Assigning to owned may have moved the bytes an earlier view pointed to, so the whole entry is
  // replaced under the same lock. A code that had no table gains one here and can then be
  // selected.
  s.Tables[code] = TTable{false, owned, {}, {}};
}

void RestoreStringTables() {
  TState& s = State();
  std::lock_guard<std::mutex> lock(s.Mutex);
  Reset(s);
}
