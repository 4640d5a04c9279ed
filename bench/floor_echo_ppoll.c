/* The floor of keystroke echo where the signals that end the run are held back outside one
   ppoll wait, as the form's are: /dev/tty raw and non-blocking, ppoll with those signals let in,
   then the read, each byte written back. A short ready mark as floor_echo's; Ctrl-\ ends it. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

static volatile sig_atomic_t ended = 0;

static void OnEnd(int signal_number) {
  (void)signal_number;
  ended = 1;
}

int main(void) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return 1;
  struct termios saved, raw;
  if (tcgetattr(fd, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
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
    if (read(fd, &byte, 1) != 1) continue;
    if (byte != 0x1C && write(fd, &byte, 1) != 1) break;
  }
  tcsetattr(fd, TCSANOW, &saved);
  return 0;
}
