/* A QORPLY that ends at once. With QORBENCH_HWM_FILE set it first records its parent's peak
   resident size (VmHWM), which is the launcher's peak while its child runs. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  const char* report = getenv("QORBENCH_HWM_FILE");
  if (report == NULL) return 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)getppid());
  int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  char status[8192];
  ssize_t length = read(fd, status, sizeof status - 1);
  close(fd);
  if (length <= 0) return 1;
  status[length] = '\0';
  const char* line = strstr(status, "VmHWM:");
  if (line == NULL) return 1;
  long kilobytes = strtol(line + 6, NULL, 10);
  FILE* out = fopen(report, "w");
  if (out == NULL) return 1;
  fprintf(out, "%ld\n", kilobytes);
  return fclose(out) == 0 ? 0 : 1;
}
