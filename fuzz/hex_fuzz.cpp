// The counter box's controller program as Intel HEX records, one a line: a
// refused table leaves the image as it was; an accepted one counts its data
// bytes, keeps every segment inside the 64 KB image and within its length
// limit, and its segments written back as records load the same bytes.
#include <cstdio>
#include <set>

#include "fuzz/fuzz.h"
#include "usbdev/q417/hexfile.h"

namespace {

std::string Record(uint32_t address, uint8_t type, const uint8_t* bytes, uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, ":%02X%04X%02X", n, address & 0xFFFF, type);
  std::string out = buf;
  unsigned sum = n + (address >> 8 & 0xFF) + (address & 0xFF) + type;
  for (uint32_t k = 0; k < n; ++k) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[k]);
    out += buf;
    sum += bytes[k];
  }
  std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
  return out + buf;
}

std::vector<std::string> Records(const q417::TFirmwareImage& image) {
  std::vector<std::string> out;
  for (const q417::TFirmwareSegment& s : image.Segments)
    for (uint32_t done = 0; done < s.Length; done += 16) {
      const uint32_t n = std::min<uint32_t>(16, s.Length - done);
      out.push_back(Record(s.Address + done, 0, image.Bytes.data() + s.Address + done, n));
    }
  out.push_back(":00000001FF");
  return out;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::set<uint32_t> Written(const q417::TFirmwareImage& image) {
  std::set<uint32_t> at;
  for (const q417::TFirmwareSegment& s : image.Segments)
    for (uint32_t k = 0; k < s.Length; ++k) at.insert(s.Address + k);
  return at;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds = {":03001000010203E7\n:020013000405E2\n:00000001FF\n",
                                    ":010020007768\r\n:02000004FFFFFC\r\n:00000001FF\r\n"};
  q417::TFirmwareImage image;
  for (uint32_t a = 0; a < 300; ++a) image.Bytes[0x1F00 + a] = static_cast<uint8_t>(a * 7);
  image.Segments = {{0x1F00, 300}};
  seeds.push_back(Join(Records(image)));
  return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> records;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      records.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  if (!line.empty()) records.push_back(line);
  q417::TFirmwareImage image;
  image.Bytes[0x1234] = 0x5A;
  image.Segments = {{0x1234, 1}};
  const uint16_t n = q417::ParseHexRecords(records, &image);
  if (n == q417::kHexFailed) {
    FUZZ_CHECK(image.Bytes.size() == 0x10000 && image.Bytes[0x1234] == 0x5A);
    FUZZ_CHECK(image.Segments.size() == 1 && image.Segments[0].Address == 0x1234 && image.Segments[0].Length == 1);
    return 0;
  }
  FUZZ_CHECK(image.Bytes.size() == 0x10000);
  FUZZ_CHECK(image.Segments.size() <= q417::kMaxSegments);
  uint32_t total = 0;
  for (const q417::TFirmwareSegment& s : image.Segments) {
    FUZZ_CHECK(s.Length >= 1 && s.Length <= q417::kMaxSegmentLength);
    FUZZ_CHECK(s.Address + s.Length <= 0x10000);
    total += s.Length;
  }
  FUZZ_CHECK(total == n);
  // Bytes no record wrote stay zero.
  const std::set<uint32_t> written = Written(image);
  for (uint32_t a = 0; a < 0x10000; ++a)
    if (!written.count(a)) FUZZ_CHECK(image.Bytes[a] == 0);
  q417::TFirmwareImage again;
  const uint16_t m = q417::ParseHexRecords(Records(image), &again);
  // Overlapping records write an address twice; the image holds it once.
  FUZZ_CHECK(m == n);
  FUZZ_CHECK(again.Bytes == image.Bytes);
  FUZZ_CHECK(Written(again) == written);
  return 0;
}
