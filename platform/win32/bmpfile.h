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

// Where the pixels of a bitmap file lie, from its headers: Rows rows of
// RowBytes bytes from PixelOffset, the bottom row first when BottomUp.
struct TBmpLayout {
  int Width = 0, Rows = 0, Bits = 0;
  bool BottomUp = false;
  std::uint32_t PixelOffset = 0, HeaderSize = 0, Colors = 0;
  std::uint64_t RowBytes = 0;
};

// The headers of a file of fileSize bytes whose first size bytes are in
// data (at least the two headers), checked as DecodeBmp checks them; false
// with the reason in *error.
bool ReadBmpLayout(const std::uint8_t* data, std::size_t size, std::uint64_t fileSize,
                   TBmpLayout& out, std::string* error);

// A new DIB, or null with the reason in *error (truncated file, bad
// signature, unsupported format, sizes that do not fit the file).
HBITMAP DecodeBmp(const std::uint8_t* data, std::size_t size, std::string* error);

// The file bytes of a DIB; empty for a null bitmap.
std::vector<std::uint8_t> EncodeBmp(HBITMAP dib);

// The headers (and the colour table of 8 bits) that begin such a file of
// the given size; the rows follow, bottom row first, each padded to
// DibRowBytes. Room is reserved for 'reserve' more bytes. Empty for a
// negative size or other bit counts.
std::vector<std::uint8_t> EncodeBmpHeader(int width, int rows, int bits, const RGBQUAD* colors,
                                          std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter,
                                          std::size_t reserve = 0);

// The same file bytes straight from a picture's rows (top[r] is row r from
// the top, sourceBytes bytes per pixel: 1 for 8 bits, 3 or 4 for 24 bits),
// without a DIB in between; colors (256 entries, 8 bits only) null for the
// grey ramp. Empty for a negative size or other bit counts.
std::vector<std::uint8_t> EncodeBmpRows(int width, int rows, int bits, const RGBQUAD* colors,
                                        std::int32_t xPelsPerMeter, std::int32_t yPelsPerMeter,
                                        const std::uint8_t* const* top, int sourceBytes);
