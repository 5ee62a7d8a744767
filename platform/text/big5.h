#pragma once
// Big5 (code page 950) <-> UTF-8 at the file boundary. Inside the program
// every text is UTF-8; files of the original format keep their Big5 bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Whole-text conversions. nullopt when the input is not valid in its
// encoding or holds a character the other side cannot represent.
std::optional<std::string> Utf8ToBig5(std::string_view utf8);
std::optional<std::string> Big5ToUtf8(std::string_view big5);

// Never fails: the text in UTF-8 with every byte that does not start a
// character Big5 can show replaced by "?" (text from other programs' files).
// With dropCutLead a lead byte alone at the end is left out, as for a field
// cut inside a character.
std::string Big5ToUtf8Lenient(std::string_view big5, bool dropCutLead = false);

bool IsValidUtf8(std::string_view text);

// The Big5 form of a UTF-8 text cut to at most maxBytes bytes, never inside
// a double-byte character. nullopt as for Utf8ToBig5.
std::optional<std::string> Utf8ToBig5Cut(std::string_view utf8, std::size_t maxBytes);

// Fixed-width NUL-terminated field of the file formats: the text in Big5,
// cut to width - 1 bytes at a character boundary, the rest NUL bytes.
// Returns false (and leaves the field all NUL) when the text cannot be
// written in Big5 or width is 0.
bool WriteBig5Field(std::string_view utf8, char* field, std::size_t width);

// Reads such a field (up to the first NUL or the width) back to UTF-8.
// A lead byte left alone at the end (a field cut by a writer that ignored
// character boundaries) is dropped; any other invalid byte gives nullopt.
std::optional<std::string> ReadBig5Field(const char* field, std::size_t width);
