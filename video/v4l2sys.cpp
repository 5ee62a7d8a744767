/*
 * Forwards the camera system calls to libc and holds the one process-wide pointer that selects the
 * implementation callers get. A null pointer stands for the libc object, so nothing has to be
 * installed before first use. Installing an object does not pass on ownership: it must outlive its
 * use.
 */
#include "video/v4l2sys.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
class TLibcV4L2System : public TV4L2System {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Close(int fd) override { return ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    int r;
    // A signal can interrupt the call; repeating it here spares callers from handling EINTR.
    do r = ::ioctl(fd, request, arg);
    while (r == -1 && errno == EINTR);
    return r;
  }
  void* Mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) override {
    return ::mmap(addr, length, prot, flags, fd, offset);
  }
  int Munmap(void* addr, std::size_t length) override { return ::munmap(addr, length); }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override { return ::poll(fds, count, timeoutMs); }
  ssize_t Read(int fd, void* buffer, std::size_t count) override { return ::read(fd, buffer, count); }
};

std::atomic<TV4L2System*> gSystem{nullptr};
}  // namespace

TV4L2System& RealV4L2System() {
  static TLibcV4L2System real;
  return real;
}

TV4L2System& V4L2System() {
  TV4L2System* s = gSystem.load();
  return s ? *s : RealV4L2System();
}

TV4L2System* SetV4L2System(TV4L2System* system) {
  TV4L2System* old = gSystem.exchange(system);
  // Never null, so the caller can pass the result back later to restore what was in place.
  return old ? old : &RealV4L2System();
}
