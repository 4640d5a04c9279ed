// A temporary directory for a test, and small helpers for the files in it.
#pragma once

#include <string>
#include <vector>

// A fresh directory under /tmp (its real path), removed with everything in it at the end.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
};

void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
std::string ReadFile(const std::string& path);  // "" when missing
bool Exists(const std::string& path);           // anything of the name, a dangling link too
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> ListDirectory(const std::string& path);
