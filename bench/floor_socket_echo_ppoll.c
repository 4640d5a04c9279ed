/* The floor of keystroke echo on a door's socket where the signals that end the run are held
   back outside one ppoll wait, as the form's are: ppoll with those signals let in, then the
   read, then the byte written back. A short ready mark as floor_socket_echo's; Ctrl-\ or the end
   of the connection ends it. */
#define _GNU_SOURCE
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

static volatile sig_atomic_t ended = 0;

static void OnEnd(int signal_number) {
  (void)signal_number;
  ended = 1;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = atoi(argv[1]);
  sigset_t held, wait_mask;
  sigemptyset(&held);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &wait_mask);
  signal(SIGTERM, OnEnd);
  signal(SIGHUP, OnEnd);
  if (write(fd, "> ", 2) != 2) return 1;
  unsigned char byte = 0;
  while (!ended && byte != 0x1C) {
    struct pollfd wait_for = {fd, POLLIN, 0};
    if (ppoll(&wait_for, 1, NULL, &wait_mask) < 0) continue;
    if (read(fd, &byte, 1) != 1) break;
    if (byte != 0x1C && write(fd, &byte, 1) != 1) break;
  }
  return 0;
}
