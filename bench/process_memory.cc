/*
 * Scans smaps_rollup word by word for the exact label Pss:; an unopened file falls through to -1.
 */
#include "process_memory.h"

#include <fstream>
#include <string>

double ProportionalKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string word;
  while (in >> word) {
    if (word == "Pss:") {
      double kilobytes = -1;
      in >> kilobytes;
      return kilobytes;
    }
  }
  return -1;
}
