#pragma once
// The system calls a V4L2 camera is driven through. The real one calls libc;
// tests put a fake device behind the same calls. Errors are reported as libc
// does: -1 (MAP_FAILED for Mmap) with errno set.
#include <poll.h>
#include <sys/types.h>

#include <cstddef>

class TV4L2System {
 public:
  virtual ~TV4L2System() = default;
  virtual int Open(const char* path, int flags) = 0;
  virtual int Close(int fd) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;
  virtual void* Mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) = 0;
  virtual int Munmap(void* addr, std::size_t length) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
};

// The libc calls (ioctl retried on EINTR).
TV4L2System& RealV4L2System();
// The calls cameras made from now on use; the real ones unless a test put
// others in place. SetV4L2System returns the previous ones; null restores the
// real calls. Main thread, while no camera is open.
TV4L2System& V4L2System();
TV4L2System* SetV4L2System(TV4L2System* system);
