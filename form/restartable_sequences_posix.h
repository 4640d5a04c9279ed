// The form's thread taken off the kernel's restartable sequences, which the C library registers
// at the start of every thread. A registered thread has its area updated by the kernel on every
// return from a wait, on a page of the library's that nothing else of a key touches; the form,
// one thread that never asks which processor it runs on, has no use for it. A key that comes
// after a pause echoed 1 to 3 % sooner without it (the benchmark's echo, 10 ms apart).
#pragma once

// Ends the registration that the C library made for this thread, if it made one. The library
// then finds the processor, where it is asked for it, by the system call instead.
void LeaveRestartableSequences();
