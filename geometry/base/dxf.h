#pragma once
// The DXF export: the file frame of the document (one ENTITIES section, no
// header section) and the group lines the features write their entities
// with. Each item is one line.
#include <iosfwd>
#include <string>

// A coordinate or length as DXF text: the shortest fixed-point form that
// reads back as the same 32-bit float (so micrometres survive on parts of a
// metre), in the C locale whatever the process locale is.
std::string DxfNumber(float v);

// One group: the code line as the system writes it ("  0", " 10", ...),
// then the value line.
void DxfGroup(std::ostream& os, const char* code, const char* text);
void DxfGroup(std::ostream& os, const char* code, float v);

// "  0", "SECTION", "  2", "ENTITIES".
void DxfBeginEntities(std::ostream& os);
// "  0", "ENDSEC", "  0", "EOF".
void DxfEndEntities(std::ostream& os);
