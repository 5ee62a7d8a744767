#pragma once
// Packed 4:2:2 camera frames (YUYV, UYVY) to 24-bit BGR, the bytes
// libv4lconvert gives for them (its integer formula: per pixel pair
// u1 = 129u / 64, rg = (3u + 6v) / 8, v1 = 3v / 2 with u, v less 128 and
// arithmetic shifts; B = Y + u1, G = Y - rg, R = Y + v1, each cut to
// 0..255), at the speed a 5-megapixel live picture needs. The rows of the
// source are 'srcStride' bytes apart, those of the target width * 3.
#include <cstddef>
#include <cstdint>

enum class TYuv422Order : std::uint8_t { YUYV, UYVY };

// width must be even; false (nothing written) otherwise or for sizes of 0
// or less, or a source stride shorter than a row.
bool Yuv422ToBgr24(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, int width,
                   int height, TYuv422Order order);

// A row of 24-bit BGR as 32-bit 0xFFRRGGBB pixels (the live panel's
// pictures).
void Bgr24ToXrgb32(const std::uint8_t* src, std::uint32_t* dst, int width);

// The plain per-pixel formula alone (the reference of the tests).
void Yuv422ToBgr24Plain(const std::uint8_t* src, std::size_t srcStride, std::uint8_t* dst, int width,
                        int height, TYuv422Order order);
