/*
 * Reads whole files into memory, and writes files so that the target changes only by a final
 * rename. A write fills a temporary file beside the target, gives it its permissions, syncs and
 * closes it, and then moves it over the target. A small owner holds the descriptor and closes it
 * when an exception leaves early.
 */
#include "platform/vcl/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/vcl/errors.h"

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The process umask, read without changing it.
mode_t CurrentUmask() {
  // The umask call returns the old mask only by setting a new one, so the octal value is parsed
  // from the status text; 022 is assumed when no such line is found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

class TFd {
 public:
  explicit TFd(int fd) : FFd(fd) {}
  ~TFd() {
    if (FFd >= 0) ::close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return FFd; }
  // Gives the descriptor up, so that the destructor does not close it a second time.
  int Release() {
    const int fd = FFd;
    FFd = -1;
    return fd;
  }

 private:
  int FFd;
};

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t limit) {
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.Get() < 0)
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0)
    throw EFOpenError("Cannot open file " + Quoted(path) + ". " + std::strerror(errno));
  if (!S_ISREG(st.st_mode))
    throw EFOpenError("Cannot open file " + Quoted(path) + ". Not a regular file");
  if (std::uint64_t(st.st_size) > limit)
    throw EInvalidGraphic("File " + Quoted(path) + " is too large");
  std::vector<std::uint8_t> data(std::size_t(st.st_size));
  std::size_t done = 0;
  // A read may return less than asked, so the loop resumes at done. Bytes appended after fstat are
  // left out; an empty file gives an empty vector.
  while (done < data.size()) {
    const ssize_t n = ::read(fd.Get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      throw EFOpenError("Cannot read file " + Quoted(path) + ". " + std::strerror(errno));
    if (n == 0) break;  // shrank while reading
    done += std::size_t(n);
  }
  data.resize(done);
  return data;
}

void WriteFileReplacing(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const TFilePiece whole{data, size};
  WriteFileReplacing(path, &whole, 1);
}

void WriteFileReplacing(const std::string& path, const TFilePiece* pieces, std::size_t count) {
  std::string temp = path + ".XXXXXX";
  TFd fd(::mkstemp(temp.data()));
  if (fd.Get() < 0)
    throw EFCreateError("Cannot create file " + Quoted(path) + ". " + std::strerror(errno));
  auto fail = [&](const std::string& what) {
    // Saved first, since close and unlink may change errno.
    const int err = errno;
    ::close(fd.Release());
    ::unlink(temp.c_str());
    throw EWriteError(what + " " + Quoted(path) + ". " + std::strerror(err));
  };
  // One writev per batch of pieces (Linux takes 1024 a call); a short write
  // resumes inside its piece.
  constexpr int kBatch = 1024;
  std::size_t next = 0, offset = 0;  // first piece not fully written, bytes of it done
  iovec iov[kBatch];
  while (next < count) {
    int used = 0;
    for (std::size_t k = next; k < count && used < kBatch; ++k) {
      const std::size_t skip = k == next ? offset : 0;
      if (pieces[k].Size == skip) continue;
      iov[used].iov_base = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(pieces[k].Data) + skip);
      iov[used].iov_len = pieces[k].Size - skip;
      ++used;
    }
    if (used == 0) break;
    const ssize_t n = ::writev(fd.Get(), iov, used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("Cannot write file");
    std::size_t left = std::size_t(n);
    // Passes over the pieces now complete. With pieces of 10 and 20 bytes and n = 15, left drops
    // to 5, next becomes 1 and offset 5, so the next call sends the second piece's last 15 bytes.
    while (next < count && left >= pieces[next].Size - offset) {
      left -= pieces[next].Size - offset;
      ++next;
      offset = 0;
    }
    offset += left;
  }
  struct stat st {};
  // mkstemp makes the file accessible to its owner only. It takes over an existing target's
  // permission bits, or 0666 less the umask: 0644 for 022.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0) fail("Cannot write file");
  if (::close(fd.Release()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw EWriteError("Cannot write file " + Quoted(path) + ". " + std::strerror(err));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw EWriteError("Cannot replace file " + Quoted(path) + ". " + std::strerror(err));
  }
}
