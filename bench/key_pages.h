// What the kernel tells of a program's memory. The pages it touches for one key: the accessed
// marks of its pages cleared (/proc/PID/clear_refs), the key echoed, then the pages marked
// Referenced in /proc/PID/smaps counted, once the program waits again. Its proportional set size.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Pages referenced in one mapping (its name in smaps: a path, [heap], [stack], or the address
// range of an anonymous one).
struct TouchedMapping {
  std::string name;
  int pages = 0;
};

// Clears the accessed marks of every page of the process; false when it cannot.
bool ForgetTouchedPages(pid_t pid);
// Waits up to timeout_ms until the process sleeps (it has gone back to its wait); false if not.
bool WaitUntilAsleep(pid_t pid, int timeout_ms);
// The pages referenced since the marks were cleared, by mapping (only those with any); false
// when smaps cannot be read.
bool TouchedPages(pid_t pid, std::vector<TouchedMapping>* mappings);
// Their sum.
int TotalPages(const std::vector<TouchedMapping>& mappings);
// "name pages, ..." for a note, shortest names: a path as its last part.
std::string DescribeTouchedPages(const std::vector<TouchedMapping>& mappings);

// The proportional set size of the process in kB (smaps_rollup): shared pages divided among the
// processes that map them; -1 when it cannot be read.
double ProportionalKilobytes(pid_t pid);
