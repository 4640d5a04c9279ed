/* The floor of the first screen: /dev/tty in raw mode, a cleared screen with a coloured title,
   a rule and a question drawn in one write, then one key read. */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static const char kScreen[] =
    "\x1b[?7l\x1b[2J\x1b[H\r\n\r\n\r\n\r\n"
    "\x1b[96m  Q\x1b[94mO\x1b[90mR\x1b[96m A\x1b[94mp\x1b[90mplication\r\n"
    "\x1b[36m  \xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
    "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
    "\xe2\x94\x80\r\n\r\n"
    "\x1b[90m  \xe2\x96\xa0\x1b[96m A\x1b[94mp\x1b[34mply To Q\x1b[94mO\x1b[96mR "
    "\x1b[90m[Y/N] ? : \x1b[91m";

int main(void) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  struct termios saved, raw;
  if (tcgetattr(fd, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  if (write(fd, kScreen, sizeof kScreen - 1) != (ssize_t)(sizeof kScreen - 1)) return 1;
  unsigned char byte;
  if (read(fd, &byte, 1) < 0) return 1;
  if (write(fd, "\x1b[0m\x1b[?7h", 9) != 9) return 1;
  tcsetattr(fd, TCSANOW, &saved);
  return 0;
}
