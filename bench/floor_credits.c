/* The floor of the credits: /dev/tty in raw mode, a question, one key read, then the credit line
   sliding in along row 3 from column 50 to column 1, each frame one write, paced every 20 ms
   by absolute deadlines of the monotonic clock, as the form paces its frames. */
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static const char kCredit[] =
    "\x1b[37mC\x1b[90moded\x1b[37m B\x1b[90my \x1b[97mD\x1b[91mu\x1b[31msk \x1b[97mS\x1b[91mt"
    "\x1b[31mrider \x1b[90m/-FoR QOR-\\ ";
static const long kFramePauseNanoseconds = 20000000;

static int WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t written = write(fd, bytes, count);
    if (written < 0) return -1;
    bytes += written;
    count -= (size_t)written;
  }
  return 0;
}

int main(void) {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return 1;
  struct termios saved, raw;
  if (tcgetattr(fd, &saved) != 0) return 1;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(fd, TCSANOW, &raw);
  if (WriteAll(fd, "[Y/N] ? : ", 10) != 0) return 1;
  unsigned char byte;
  if (read(fd, &byte, 1) != 1) return 1;
  if (WriteAll(fd, "\x1b[2J\x1b[H", 7) != 0) return 1;
  struct timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  for (int column = 50; column >= 1; --column) {
    char frame[160] = "\x1b[3;";
    size_t length = 4;
    if (column >= 10) frame[length++] = (char)('0' + column / 10);
    frame[length++] = (char)('0' + column % 10);
    frame[length++] = 'H';
    memcpy(frame + length, kCredit, sizeof kCredit - 1);
    length += sizeof kCredit - 1;
    if (WriteAll(fd, frame, length) != 0) return 1;
    deadline.tv_nsec += kFramePauseNanoseconds;
    if (deadline.tv_nsec >= 1000000000) {
      deadline.tv_nsec -= 1000000000;
      deadline.tv_sec++;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, NULL);
  }
  if (WriteAll(fd, "\r\n\x1b[0m", 6) != 0) return 1;
  tcsetattr(fd, TCSANOW, &saved);
  return 0;
}
