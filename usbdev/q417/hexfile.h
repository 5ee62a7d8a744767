#pragma once
// Intel HEX records of the counter box's controller program, loaded into a
// 64 KB image and a list of contiguous segments.
#include <cstdint>
#include <string>
#include <vector>

namespace q417 {

constexpr uint32_t kMaxSegmentLength = 4096;
constexpr size_t kMaxSegments = 4096;
constexpr uint16_t kHexFailed = 0xFFFF;

struct TFirmwareSegment {
  uint32_t Address = 0;  // below 0x10000
  uint32_t Length = 0;   // at most kMaxSegmentLength
};

struct TFirmwareImage {
  std::vector<uint8_t> Bytes = std::vector<uint8_t>(0x10000, 0);
  std::vector<TFirmwareSegment> Segments;
};

// Parses records in order up to the end record into a fresh image; gives
// the number of data bytes, or kHexFailed (image untouched) for an empty
// table, a damaged record (no ':', bad hex digits, wrong length or
// checksum, data past 0xFFFF, more than kMaxSegments segments) or a
// missing end record. Records of types other than 0 and 1 are skipped.
uint16_t ParseHexRecords(const std::vector<std::string>& records, TFirmwareImage* image);

// The records built into the library (empty when the build had no
// firmware file).
const std::vector<std::string>& FirmwareRecords();

}  // namespace q417
