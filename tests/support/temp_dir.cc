// Temporary directories and the files in them.
#include "tests/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

// Creates, fills, reads and deletes scratch directories for tests and tools. File system errors in
// making, removing or listing a directory turn into an empty result or are ignored, and only the
// TempDir constructor ends the process. A TempDir owns its directory from constructor to
// destructor, through the same two functions that other callers must pair by hand.
std::string MakeTemporaryDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/qor-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  // The real path: a test that compares paths or runs a program there sees no symbolic link.
  std::error_code error;
  std::string real = std::filesystem::canonical(pattern, error).string();
  return error ? pattern : real;
}

void RemoveDirectory(const std::string& path) {
  if (path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

TempDir::TempDir() : path(MakeTemporaryDirectory()) {
  if (path.empty()) abort();
}

TempDir::~TempDir() {
  RemoveDirectory(path);
}

void WriteFile(const std::string& path, const std::string& content, int mode) {
  { std::ofstream(path, std::ios::binary) << content; }
  // The inner block has closed the stream by now, so the content is written out. Setting the mode
  // separately makes it exact whatever the umask, also for a file that already existed.
  chmod(path.c_str(), mode_t(mode));
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    names.push_back(entry.path().filename().string());
  }
  // The iterator gives entries in no specified order.
  std::sort(names.begin(), names.end());
  return names;
}
