/* The floor of one rename by the command interpreter: rename(argv[1], argv[2]), nothing else. */
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  return rename(argv[1], argv[2]) == 0 ? 0 : 1;
}
