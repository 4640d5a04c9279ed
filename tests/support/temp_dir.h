// Temporary directories for tests, tools and the benchmark, and small helpers for the files in
// them. Needs nothing but the C++ library, so that every build of the project can compile it.
#pragma once

#include <string>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), by its real path; "" when none could be made.
std::string MakeTemporaryDirectory();
// Removes the directory with everything in it; an empty path is left alone.
void RemoveDirectory(const std::string& path);

// A fresh temporary directory that goes when the test leaves the scope, even by a failed ASSERT.
// A test cannot go on without one: the process aborts when none can be made.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
};

void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
std::string ReadFile(const std::string& path);  // the whole content; "" when it cannot be read
bool Exists(const std::string& path);           // anything of the name, a dangling link too
// The names in a directory, sorted, without "." and ".."; none when it cannot be read.
std::vector<std::string> ListDirectory(const std::string& path);
