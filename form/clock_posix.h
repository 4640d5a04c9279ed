// The form's one clock on POSIX: the monotonic clock, in nanoseconds.
#pragma once

#include <time.h>

#include <cstdint>

namespace qor {

inline int64_t MonotonicNanoseconds() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace qor
