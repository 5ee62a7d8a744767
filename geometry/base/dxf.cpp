#include "geometry/base/dxf.h"

#include <charconv>
#include <cmath>
#include <ostream>

std::string DxfNumber(float v) {
  if (v == 0.0f) return "0";  // also -0
  char buf[64];
  // Fixed notation for every magnitude a drawing holds; beyond that the
  // general form keeps the line short.
  const std::chars_format fmt =
      std::fabs(v) < 1e15f ? std::chars_format::fixed : std::chars_format::general;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, fmt);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

void DxfGroup(std::ostream& os, const char* code, const char* text) {
  os << code << '\n' << text << '\n';
}

void DxfGroup(std::ostream& os, const char* code, float v) {
  os << code << '\n' << DxfNumber(v) << '\n';
}

void DxfBeginEntities(std::ostream& os) {
  DxfGroup(os, "  0", "SECTION");
  DxfGroup(os, "  2", "ENTITIES");
}

void DxfEndEntities(std::ostream& os) {
  DxfGroup(os, "  0", "ENDSEC");
  DxfGroup(os, "  0", "EOF");
}
