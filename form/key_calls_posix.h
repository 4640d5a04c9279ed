// The two system calls of a typed key, its read and its echo, made here rather than through the
// C library. The library's wrappers lie on two pages of code of their own and read its thread
// flag on a third, away from the rest of the key's path; a key that comes after a pause, when
// none of those pages is in the processor's caches and tables any more, paid about 2 % of its
// echo for them (the benchmark's door echo, 1.05-1.08 against 1.03-1.06 of the socket floor).
// On x86-64 the call is the `syscall` instruction; elsewhere it is the library's function.
// Either way the result is the library's: a count, or -1 with errno.
#pragma once

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>

#if defined(__x86_64__)

namespace key_calls_detail {

// The kernel's answer as the library gives it: errors come back as -1 to -4095.
inline ssize_t AsLibraryResult(long result) {
  if (result < 0 && result > -4096) {
    errno = int(-result);
    return -1;
  }
  return result;
}

inline long Call3(long number, long first, long second, long third) {
  long result;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(first), "S"(second), "d"(third)
               : "rcx", "r11", "memory");
  return result;
}

inline long Call6(long number, long first, long second, long third, long fourth, long fifth,
                  long sixth) {
  long result;
  register long r10 asm("r10") = fourth;
  register long r8 asm("r8") = fifth;
  register long r9 asm("r9") = sixth;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(first), "S"(second), "d"(third), "r"(r10), "r"(r8), "r"(r9)
               : "rcx", "r11", "memory");
  return result;
}

}  // namespace key_calls_detail

inline ssize_t KeyRead(int fd, void* bytes, size_t count) {
  using namespace key_calls_detail;
  return AsLibraryResult(Call3(SYS_read, fd, long(bytes), long(count)));
}

inline ssize_t KeyWrite(int fd, const void* bytes, size_t count) {
  using namespace key_calls_detail;
  return AsLibraryResult(Call3(SYS_write, fd, long(bytes), long(count)));
}

inline ssize_t KeySend(int fd, const void* bytes, size_t count, int flags) {
  using namespace key_calls_detail;
  return AsLibraryResult(Call6(SYS_sendto, fd, long(bytes), long(count), flags, 0, 0));
}

#else

inline ssize_t KeyRead(int fd, void* bytes, size_t count) {
  return read(fd, bytes, count);
}

inline ssize_t KeyWrite(int fd, const void* bytes, size_t count) {
  return write(fd, bytes, count);
}

inline ssize_t KeySend(int fd, const void* bytes, size_t count, int flags) {
  return send(fd, bytes, count, flags);
}

#endif
