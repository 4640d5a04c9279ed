/* The floor of keystroke echo on a door's socket: the inherited connected socket FD (argv[1]),
   each byte written back as it is read. A short ready mark tells the driver that it reads;
   Ctrl-\ or the end of the connection ends it. */
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = atoi(argv[1]);
  if (write(fd, "> ", 2) != 2) return 1;
  unsigned char byte;
  while (read(fd, &byte, 1) == 1 && byte != 0x1C) {
    if (write(fd, &byte, 1) != 1) break;
  }
  return 0;
}
