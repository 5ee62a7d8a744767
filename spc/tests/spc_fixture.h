#pragma once
// Helpers shared by the SPC tests.
#include <string>
#include <vector>

#include "spc/records.h"

// A test of the given values, its feature named after the test.
inline TSpcTest MakeTest(const std::string& name, const std::vector<float>& values,
                         float nominal = 10.0f, float upper = 10.5f, float lower = 9.5f) {
  TSpcTest t(name, TFeature(name, nominal, upper, lower, 1));
  for (float v : values) t.Add(TTest(v));
  return t;
}

// The lines of a text, split at line feeds (a last line without one kept).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}
