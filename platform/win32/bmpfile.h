#pragma once
// Windows bitmap files (.bmp), our own codec.
// Reads BI_RGB files of 1, 4 and 8 bits with a colour table (into an 8-bit
// DIB that keeps the table), 24 and 32 bits (into a 24-bit DIB), stored
// bottom-up or top-down; the DIB it returns is stored top row first.
// Writes 8-bit DIBs with their colour table and 24-bit DIBs (32-bit ones as
// 24-bit), rows bottom row first, padded to 4 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/dib.h"

// Largest width or height accepted from a file.
constexpr int MaxBmpSide = 65535;

// A new DIB, or null with the reason in *error (truncated file, bad
// signature, unsupported format, sizes that do not fit the file).
HBITMAP DecodeBmp(const std::uint8_t* data, std::size_t size, std::string* error);

// The file bytes of a DIB; empty for a null bitmap.
std::vector<std::uint8_t> EncodeBmp(HBITMAP dib);
