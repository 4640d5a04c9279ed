// Leaving the restartable sequences that the C library registered for this thread.
#include "form/restartable_sequences_posix.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#if defined(__GLIBC__) && __has_include(<sys/rseq.h>) && defined(SYS_rseq) && \
    __has_builtin(__builtin_thread_pointer)
#include <sys/rseq.h>

void LeaveRestartableSequences() {
  if (__rseq_size == 0) return;  // the library registered nothing
  void* area = static_cast<char*>(__builtin_thread_pointer()) + __rseq_offset;
  // The kernel ends a registration only for the length it was made with: the size the library
  // gives, or the 32 bytes of the kernel's first area, which newer libraries register while
  // giving the size of the fields in use.
  unsigned lengths[] = {__rseq_size, 32};
  for (unsigned length : lengths) {
    if (syscall(SYS_rseq, area, length, RSEQ_FLAG_UNREGISTER, RSEQ_SIG) == 0) return;
    if (errno != EINVAL) return;
  }
}

#else

void LeaveRestartableSequences() {}  // a C library that registers none

#endif
