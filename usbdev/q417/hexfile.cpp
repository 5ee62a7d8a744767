/*
 * Turns Intel HEX text lines into a 64 KB memory image and a list of the address ranges that were
 * filled. RecordBytes checks and decodes one line; ParseHexRecords walks the lines in order,
 * copies their data into a local image and joins adjoining records into segments. The local image
 * is moved to the caller only at the end record.
 */
#include "usbdev/q417/hexfile.h"

namespace q417 {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The record's bytes after ':' (count, address, type, data, checksum).
bool RecordBytes(const std::string& text, std::vector<uint8_t>* out) {
  std::string r = text;
  while (!r.empty() && (r.back() == '\r' || r.back() == '\n' || r.back() == ' ')) r.pop_back();
  // The shortest record is ':' plus five bytes, 11 characters. The even digit count keeps r[i + 1]
  // inside the string below.
  if (r.size() < 11 || r[0] != ':' || (r.size() - 1) % 2 != 0) return false;
  out->clear();
  for (size_t i = 1; i < r.size(); i += 2) {
    const int hi = HexDigit(r[i]), lo = HexDigit(r[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  if (out->size() != 5u + (*out)[0]) return false;
  // The checksum byte brings the sum to 0 modulo 256: 03+00+10+00+01+02+03+E7 is 0x100, which
  // wraps to 0.
  uint8_t sum = 0;
  for (uint8_t b : *out) sum = static_cast<uint8_t>(sum + b);
  return sum == 0;
}

}  // namespace

uint16_t ParseHexRecords(const std::vector<std::string>& records, TFirmwareImage* image) {
  if (records.empty()) return kHexFailed;
  TFirmwareImage fresh;
  uint32_t total = 0;
  std::vector<uint8_t> rec;
  for (const std::string& text : records) {
    if (!RecordBytes(text, &rec)) return kHexFailed;
    const uint32_t n = rec[0];
    const uint32_t address = static_cast<uint32_t>(rec[1] << 8 | rec[2]);
    const uint8_t type = rec[3];
    if (type == 1) {
      // The byte count is a 16-bit status; 0xFFFF itself stays the failure.
      if (total >= kHexFailed) return kHexFailed;
      *image = std::move(fresh);
      return static_cast<uint16_t>(total);
    }
    if (type != 0) continue;
    if (address + n > 0x10000) return kHexFailed;
    // A data record without data writes nothing: no empty segment to send.
    if (n == 0) continue;
    std::vector<TFirmwareSegment>& segs = fresh.Segments;
    // Only the last segment can grow, so adjoining records that arrive out of address order stay
    // separate segments.
    if (!segs.empty() && segs.back().Address + segs.back().Length == address &&
        segs.back().Length + n <= kMaxSegmentLength) {
      segs.back().Length += n;
    } else {
      if (segs.size() >= kMaxSegments) return kHexFailed;
      segs.push_back({address, n});
    }
    for (uint32_t k = 0; k < n; ++k) fresh.Bytes[address + k] = rec[4 + k];
    total += n;
  }
  return kHexFailed;
}

}  // namespace q417
