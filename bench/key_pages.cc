// Counting the pages a program touches, from the kernel's accessed marks.
#include "key_pages.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "pty_child.h"

namespace {

std::string ProcPath(pid_t pid, const char* file) {
  return "/proc/" + std::to_string(pid) + "/" + file;
}

// The state letter of /proc/PID/stat: after the name in parentheses, which may hold blanks.
char ProcessState(pid_t pid) {
  std::ifstream in(ProcPath(pid, "stat"));
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos || close + 2 >= all.size()) return '?';
  return all[close + 2];
}

}  // namespace

bool ForgetTouchedPages(pid_t pid) {
  std::ofstream out(ProcPath(pid, "clear_refs"));
  out << "1\n";
  out.flush();
  return bool(out);
}

bool WaitUntilAsleep(pid_t pid, int timeout_ms) {
  int64_t deadline = NowNanoseconds() + int64_t(timeout_ms) * 1000000;
  // Two looks in a row, a moment apart: a process between two system calls may show S briefly.
  int asleep = 0;
  while (NowNanoseconds() < deadline) {
    asleep = ProcessState(pid) == 'S' ? asleep + 1 : 0;
    if (asleep == 2) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

bool TouchedPages(pid_t pid, std::vector<TouchedMapping>* mappings) {
  mappings->clear();
  std::ifstream in(ProcPath(pid, "smaps"));
  if (!in) return false;
  const long page_kb = sysconf(_SC_PAGESIZE) / 1024;
  std::string line, name;
  bool any = false;
  while (std::getline(in, line)) {
    // A mapping's header: "start-end perms offset dev inode [name]"; its fields: "Word: value".
    std::istringstream fields(line);
    std::string first;
    fields >> first;
    if (first.empty()) continue;
    if (first.back() != ':') {
      std::string perms, offset, device, inode;
      fields >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, name);
      if (name.empty()) name = first;
      if (name.find('/') != std::string::npos) name = name.substr(name.rfind('/') + 1);
      name += " " + perms;
      any = true;
      continue;
    }
    if (first != "Referenced:") continue;
    long kb = 0;
    fields >> kb;
    if (kb > 0) mappings->push_back({name, int(kb / page_kb)});
  }
  return any;
}

int TotalPages(const std::vector<TouchedMapping>& mappings) {
  int total = 0;
  for (const TouchedMapping& m : mappings) total += m.pages;
  return total;
}

std::string DescribeTouchedPages(const std::vector<TouchedMapping>& mappings) {
  std::string text;
  for (const TouchedMapping& m : mappings) {
    if (!text.empty()) text += ", ";
    text += m.name + " " + std::to_string(m.pages);
  }
  return text;
}

double ProportionalKilobytes(pid_t pid) {
  std::ifstream in(ProcPath(pid, "smaps_rollup"));
  std::string word;
  while (in >> word) {
    if (word == "Pss:") {
      double kilobytes = -1;
      in >> kilobytes;
      return kilobytes;
    }
  }
  return -1;
}
