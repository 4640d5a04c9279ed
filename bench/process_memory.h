// What the kernel tells of a program's memory.
#pragma once

#include <sys/types.h>

// The proportional set size of the process in kB (smaps_rollup): shared pages divided among the
// processes that map them; -1 when it cannot be read.
double ProportionalKilobytes(pid_t pid);
