// The in-memory launcher system.
#include "tests/support/fake_launcher_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::vector<std::string> Words(char* const* arguments) {
  std::vector<std::string> words;
  for (char* const* word = arguments; *word != nullptr; ++word) words.push_back(*word);
  return words;
}

}  // namespace

void FakeLauncherSystem::Add(const std::string& path) {
  if (!path.empty() && path[0] == '?') {
    files[path.substr(1)] = Kind::kOther;
  } else if (!path.empty() && path.back() == '/') {
    files[path.substr(0, path.size() - 1)] = Kind::kDirectory;
  } else {
    files[path] = Kind::kRegular;
  }
}

char* const* FakeLauncherSystem::Environment() {
  environment_pointers_.clear();
  for (std::string& string : environment) environment_pointers_.push_back(string.data());
  environment_pointers_.push_back(nullptr);
  return environment_pointers_.data();
}

bool FakeLauncherSystem::CurrentDirectory(char* buffer, size_t capacity) {
  if (current_directory_fails || current_directory.size() + 1 > capacity) return false;
  std::memcpy(buffer, current_directory.c_str(), current_directory.size() + 1);
  return true;
}

std::string FakeLauncherSystem::Absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  std::string relative = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
  if (relative.empty() || relative == ".") return current_directory;
  return current_directory == "/" ? "/" + relative : current_directory + "/" + relative;
}

int FakeLauncherSystem::OpenDirectory(const char* path) {
  EXPECT_FALSE(listing_open_) << "a second listing while one is open";
  std::string directory = Absolute(path);
  if (directory.empty() || directory.back() != '/') directory += '/';
  listed.push_back(directory);
  listing_.clear();
  next_entry_ = 0;
  for (const auto& [file, kind] : files) {
    if (file.compare(0, directory.size(), directory) != 0) continue;
    std::string rest = file.substr(directory.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) listing_.push_back(rest);
  }
  // Listed out of name order, as real directories are.
  std::reverse(listing_.begin(), listing_.end());
  listing_open_ = !listing_.empty();
  return listing_open_ ? 0 : ENOENT;
}

const char* FakeLauncherSystem::NextDirectoryEntry() {
  EXPECT_TRUE(listing_open_);
  return next_entry_ < listing_.size() ? listing_[next_entry_++].c_str() : nullptr;
}

void FakeLauncherSystem::CloseDirectory() {
  EXPECT_TRUE(listing_open_);
  listing_open_ = false;
}

bool FakeLauncherSystem::IsRegularFile(const char* path) {
  auto file = files.find(Absolute(path));
  return file != files.end() && file->second == Kind::kRegular;
}

bool FakeLauncherSystem::Exists(const char* path) {
  return files.count(Absolute(path)) != 0;
}

int FakeLauncherSystem::RenameNoReplace(const char* from, const char* to) {
  if (rename_noreplace_error != 0) return rename_noreplace_error;
  if (Exists(to)) return EEXIST;
  return Rename(from, to);
}

int FakeLauncherSystem::Rename(const char* from, const char* to) {
  auto file = files.find(Absolute(from));
  if (file == files.end()) return ENOENT;
  Kind kind = file->second;
  files.erase(file);
  files[Absolute(to)] = kind;
  return 0;
}

int FakeLauncherSystem::Become(const char* path, char* const* arguments) {
  became = Words(arguments);
  EXPECT_FALSE(became.empty());
  if (!became.empty()) {
    EXPECT_EQ(became[0], path) << "argument 0 is the program's own path";
  }
  return become_error;
}

void FakeLauncherSystem::StartAndWait(const char* path, char* const* arguments) {
  std::vector<std::string> words = Words(arguments);
  EXPECT_FALSE(words.empty());
  if (!words.empty()) {
    EXPECT_EQ(words[0], path) << "argument 0 is the program's own path";
  }
  started.push_back(words);
  if (path != interpreter_path || words.size() != 5 || words[1] != "/C" || words[2] != "RENAME") {
    return;
  }
  RenameNoReplace(words[3].c_str(), words[4].c_str());
}

void FakeLauncherSystem::WriteOutput(const char* bytes, size_t count) {
  output.append(bytes, count);
}
