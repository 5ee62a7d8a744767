#pragma once
// The string table: numbered UTF-8 texts per interface language, compiled in
// from strings/lang/<code>.txt (one "<id><TAB><text>" a line, escapes \n \t
// \\, "#" comment lines).
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The text of the current language; a missing entry falls back to zh-TW,
// then to "" as the class library's LoadStr does.
std::string LoadStr(int id);

// Switches the language (zh-TW, en-US, zh-CN, zh-HK, zh-SG, ja-JP). A
// language without a table is not switched to: false, nothing changes.
bool SetStringLanguage(const std::string& code);
std::string GetStringLanguage();  // "zh-TW" at start
std::vector<std::string> StringLanguages();

// Parses the data file format. Each malformed line (no id, no tab, a bad
// escape, a duplicate id, text that is not UTF-8) is left out and described
// in errors as "line N: ...".
std::map<int, std::string> ParseStringTable(std::string_view text, std::vector<std::string>* errors);

// The numbers of zh-TW that the language's table has no text for (every
// one when there is no such table). A language switch refuses a table that
// is not complete, rather than showing Traditional Chinese under its name.
std::vector<int> MissingStrings(const std::string& code);

// The problems found in a compiled-in table (also written to the diagnostics
// sink when the table is first used).
std::vector<std::string> StringTableErrors(const std::string& code);

// Tests: replace a language's table with the given data text; the
// restore puts every compiled-in table and the zh-TW language back.
void ReplaceStringTable(const std::string& code, std::string_view text);
void RestoreStringTables();
