/*
 * Converts between UTF-8 and Big5 through iconv and handles the fixed-width fields built on that.
 * The strict conversions run one TConverter per direction and turn any error into nullopt. The
 * lenient reader tries the strict one first and goes character by character only when it fails.
 * Cutting is done on the Big5 bytes after conversion, since field widths count those and not UTF-8
 * bytes.
 */
#include "platform/text/big5.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

// glibc knows code page 950 under several names; the first that exists wins.
const char* Big5CodeName() {
  // Probed once per process; a local static is initialised by one thread while others wait.
  static const char* name = [] {
    for (const char* n : {"CP950", "BIG5", "BIG5-HKSCS"}) {
      iconv_t cd = iconv_open("UTF-8", n);
      if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
        return n;
      }
    }
    // If no name opens, the converters made with this one are invalid and every conversion fails
    // with EBADF.
    return "CP950";
  }();
  return name;
}

// One descriptor per direction and thread (iconv_t keeps shift state).
class TConverter {
 public:
  TConverter(const char* to, const char* from) : FCd(iconv_open(to, from)) {}
  ~TConverter() {
    if (Valid()) iconv_close(FCd);
  }
  // A copy would close the same descriptor twice.
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;
  bool Valid() const { return FCd != reinterpret_cast<iconv_t>(-1); }

  // errno of the failure (EILSEQ, EINVAL for a truncated sequence), 0 on success.
  int Convert(std::string_view in, std::string& out, std::size_t& consumed) {
    out.clear();
    consumed = 0;
    if (!Valid()) return EBADF;
    // Puts the descriptor back in its initial state, so an earlier call that failed midway cannot
    // affect this one.
    iconv(FCd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    std::string buf(in.size() * 2 + 16, '\0');
    while (left > 0) {
      char* dst = buf.data();
      std::size_t room = buf.size();
      const std::size_t r = iconv(FCd, &src, &left, &dst, &room);
      out.append(buf.data(), buf.size() - room);
      consumed = in.size() - left;
      if (r == static_cast<std::size_t>(-1)) {
        // Only the buffer was full: src and left already stand past the converted part, so the
        // next round goes on from there with an empty buffer.
        if (errno == E2BIG) continue;
        return errno;
      }
    }
    return 0;
  }

 private:
  iconv_t FCd;
};

TConverter& ToBig5() {
  // An iconv descriptor must not be used by two threads at once, so each thread opens its own on
  // first use.
  thread_local TConverter c(Big5CodeName(), "UTF-8");
  return c;
}
TConverter& FromBig5() {
  thread_local TConverter c("UTF-8", Big5CodeName());
  return c;
}

bool IsBig5Lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
bool IsBig5Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE); }

}  // namespace

std::string Big5ToUtf8Lenient(std::string_view big5, bool dropCutLead) {
  if (auto whole = Big5ToUtf8(big5)) return *whole;
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(big5.data());
  const std::size_t n = big5.size();
  for (std::size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    // Must come before the pair test, whose else branch would turn the lone lead byte into "?".
    if (dropCutLead && i + 1 == n && IsBig5Lead(s[i])) break;
    if (IsBig5Lead(s[i]) && i + 1 < n && IsBig5Trail(s[i + 1])) {
      if (auto ch = Big5ToUtf8(big5.substr(i, 2)))
        out += *ch;
      else
        out += '?';
      i += 2;
    } else {
      out += '?';
      // Only one byte is skipped, so the next is judged by itself: 0x81 0x20 gives "?" and a
      // space.
      ++i;
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    unsigned cp;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (n - i < static_cast<std::size_t>(len)) return false;
    for (int k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // Refuses overlong forms and values past the Unicode range: E0 80 80 decodes to 0, below
    // 0x800, and F4 90 80 80 to 0x110000.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> Utf8ToBig5(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  std::string out;
  std::size_t used = 0;
  if (ToBig5().Convert(utf8, out, used) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> Big5ToUtf8(std::string_view big5) {
  std::string out;
  std::size_t used = 0;
  if (FromBig5().Convert(big5, out, used) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> Utf8ToBig5Cut(std::string_view utf8, std::size_t maxBytes) {
  auto big5 = Utf8ToBig5(utf8);
  if (!big5) return std::nullopt;
  if (big5->size() <= maxBytes) return big5;
  std::size_t i = 0;
  while (i < big5->size()) {
    // The scan has to start at the front, as a trail byte can look like a lead byte or an ASCII
    // letter. Two double-byte characters cut to 3 bytes stop at i = 2, since 2 + 2 exceeds 3.
    const std::size_t step = IsBig5Lead(static_cast<unsigned char>((*big5)[i])) ? 2 : 1;
    if (i + step > maxBytes) break;
    i += step;
  }
  big5->resize(i);
  return big5;
}

bool WriteBig5Field(std::string_view utf8, char* field, std::size_t width) {
  if (width == 0 || field == nullptr) return false;
  // Cleared before converting, so a failure leaves only NUL bytes and a short text is already
  // padded.
  std::memset(field, 0, width);
  auto big5 = Utf8ToBig5Cut(utf8, width - 1);
  if (!big5) return false;
  std::memcpy(field, big5->data(), big5->size());
  return true;
}

std::optional<std::string> ReadBig5Field(const char* field, std::size_t width) {
  if (field == nullptr) return std::nullopt;
  const void* nul = std::memchr(field, 0, width);
  // A field without a NUL is read over its full width.
  const std::size_t len = nul ? static_cast<const char*>(nul) - field : width;
  std::string out;
  std::size_t used = 0;
  const int err = FromBig5().Convert(std::string_view(field, len), out, used);
  if (err == 0) return out;
  // EINVAL means the input ended inside a character. With one good pair and a lone lead byte, used
  // is 2 and len is 3, and out already holds the pair's text.
  if (err == EINVAL && used + 1 == len && IsBig5Lead(static_cast<unsigned char>(field[used])))
    return out;
  return std::nullopt;
}
