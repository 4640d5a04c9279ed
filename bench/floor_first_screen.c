/* The floor of a door's first screen on its socket: the inherited connected socket FD (argv[1])
   gets the telnet negotiation a door sends (WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO NAWS) and at
   once a first screen of the form's length, ending in its question; then it waits for the caller
   to hang up. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = atoi(argv[1]);
  static const char negotiation[] = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x1F";
  if (write(fd, negotiation, sizeof negotiation - 1) != sizeof negotiation - 1) return 1;
  char screen[512] = "\x1b[?7l\x1b[2J\x1b[H\r\n\r\n\r\n\r\n  QOR Application\r\n  ";
  size_t length = strlen(screen);
  memset(screen + length, 0xC4, 15);
  length += 15;
  static const char question[] = "\r\n\r\n  \xFE Apply To QOR [Y/N] ? : ";
  memcpy(screen + length, question, sizeof question - 1);
  length += sizeof question - 1;
  if (write(fd, screen, length) != (ssize_t)length) return 1;
  char byte;
  while (read(fd, &byte, 1) > 0) {
  }
  return 0;
}
