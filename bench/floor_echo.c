/* The floor of keystroke echo: /dev/tty in raw mode, each byte written back as it is read.
   A short ready mark tells the driver that raw mode is in force; Ctrl-\ ends it. */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  struct termios saved, raw;
  if (tcgetattr(fd, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  if (write(fd, "> ", 2) != 2) return 1;
  unsigned char byte;
  while (read(fd, &byte, 1) == 1 && byte != 0x1C) {
    if (write(fd, &byte, 1) != 1) break;
  }
  tcsetattr(fd, TCSANOW, &saved);
  return 0;
}
