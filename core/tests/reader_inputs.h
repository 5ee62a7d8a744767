#pragma once
// Inputs of the readers' tests: a stream that cannot seek or tell its size,
// like a pipe, and image records built byte by byte.
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

class TPipeBuf : public std::streambuf {
 public:
  explicit TPipeBuf(std::string data) : FData(std::move(data)) {
    setg(FData.data(), FData.data(), FData.data() + FData.size());
  }

 private:
  std::string FData;
};

// An image record: the i16 width and height, then the row bytes as given.
inline std::string Record(int w, int h, const std::vector<unsigned char>& rows) {
  std::string s;
  s += static_cast<char>(w & 0xFF);
  s += static_cast<char>((w >> 8) & 0xFF);
  s += static_cast<char>(h & 0xFF);
  s += static_cast<char>((h >> 8) & 0xFF);
  s.append(rows.begin(), rows.end());
  return s;
}
