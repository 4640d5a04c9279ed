// The in-memory launcher system.
#include "tests/support/fake_launcher_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qor {

namespace {

// Answers the launcher's system calls from a map of full paths to kinds, so a test can lay out a
// tree, run the launcher in-process and look at what it did. Paths asked about go through Absolute
// before they meet the map, so its keys must be full paths. RenameNoReplace, Link and Rename first
// let a file made by someone else appear, then change the map or give an errno. No program is run:
// StartAndWait and Become record the argument vector and give the scripted result, and a RENAME
// sent to the interpreter is carried out on the map.
std::vector<std::string> Words(char* const* arguments) {
  std::vector<std::string> words;
  for (char* const* word = arguments; *word != nullptr; ++word) words.push_back(*word);
  return words;
}

}  // namespace

void FakeLauncherSystem::Add(const std::string& path) {
  if (!path.empty() && path[0] == '?') {
    // The key is stored as written, without Absolute, so the path after "?" has to be a full one
    // for lookups to find it.
    files[path.substr(1)] = Kind::kOther;
  } else if (!path.empty() && path.back() == '/') {
    // "/w/sub/" is stored as "/w/sub", the form that OpenDirectory and Exists look up.
    files[path.substr(0, path.size() - 1)] = Kind::kDirectory;
  } else {
    files[path] = Kind::kRegular;
  }
}

char* const* FakeLauncherSystem::Environment() {
  ++environment_reads;
  // The pointers lead into the strings of environment, so the array holds until the next call or
  // until a test changes environment.
  environment_pointers_.clear();
  for (std::string& string : environment) environment_pointers_.push_back(string.data());
  environment_pointers_.push_back(nullptr);
  return environment_pointers_.data();
}

bool FakeLauncherSystem::CurrentDirectory(char* buffer, size_t capacity) {
  // The terminator needs room too: "/w" fits a capacity of 3 but not of 2. On failure the buffer
  // is left untouched.
  if (current_directory_fails || current_directory.size() + 1 > capacity) return false;
  std::memcpy(buffer, current_directory.c_str(), current_directory.size() + 1);
  return true;
}

std::string FakeLauncherSystem::Absolute(const std::string& path) const {
  if (!path.empty() && path[0] == '/') return path;
  // One leading "./" is dropped, so "./a" in "/w" gives "/w/a". Nothing else is resolved: ".." and
  // inner "." parts stay in the name and must match a key literally.
  std::string relative = path.compare(0, 2, "./") == 0 ? path.substr(2) : path;
  if (relative.empty() || relative == ".") return current_directory;
  // At the root a plain join would give "//a", which matches no key "/a".
  return current_directory == "/" ? "/" + relative : current_directory + "/" + relative;
}

int FakeLauncherSystem::OpenDirectory(const char* path) {
  EXPECT_FALSE(listing_open_) << "a second listing while one is open";
  std::string directory = Absolute(path);
  // The "/" at the end makes the prefix test below match whole names: "/w/" takes in "/w/a" but
  // not "/work/a".
  if (directory.empty() || directory.back() != '/') directory += '/';
  // Recorded before the checks, so a listing that fails is counted as well.
  listed.push_back(directory);
  std::string bare = directory.size() > 1 ? directory.substr(0, directory.size() - 1) : "/";
  if (unlistable.count(bare) != 0) return EACCES;
  auto kind = files.find(bare);
  if (kind != files.end() && kind->second != Kind::kDirectory) return ENOTDIR;
  bool exists = kind != files.end();
  listing_.clear();
  next_entry_ = 0;
  // A directory exists when it was added or when some path lies under it, so tests need not add
  // the parents of their files.
  for (const auto& [file, kind] : files) {
    if (file.compare(0, directory.size(), directory) != 0) continue;
    exists = true;
    std::string rest = file.substr(directory.size());
    // Only direct children are listed. With "/w/sub/a" in the map, listing "/w" skips "sub/a", and
    // "sub" shows up only if it was added itself.
    if (!rest.empty() && rest.find('/') == std::string::npos) listing_.push_back(rest);
  }
  if (!exists) return ENOENT;
  // Listed out of name order, as real directories are.
  std::reverse(listing_.begin(), listing_.end());
  // Set only on success: after an errno there is nothing to close, and CloseDirectory would fail
  // the test.
  listing_open_ = true;
  return 0;
}

const char* FakeLauncherSystem::NextDirectoryEntry() {
  EXPECT_TRUE(listing_open_);
  // The name belongs to listing_ and stays valid until a later OpenDirectory clears it.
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

bool FakeLauncherSystem::IsExecutableFile(const char* path) {
  return IsRegularFile(path) && not_executable.count(Absolute(path)) == 0;
}

bool FakeLauncherSystem::Exists(const char* path) {
  return files.count(Absolute(path)) != 0;
}

bool FakeLauncherSystem::IsOwnProgram(const char* path) {
  return !own_program.empty() && Absolute(path) == own_program;
}

long FakeLauncherSystem::ReadStart(const char* path, char* buffer, size_t capacity) {
  std::string file = Absolute(path);
  if (!IsRegularFile(path) || unreadable.count(file) != 0) return -1;
  // The literal is in two pieces because E is a hex digit and would be read as part of the escape.
  std::string content = contents.count(file) != 0 ? contents[file]
                                                  : "\x7f"
                                                    "ELF";
  size_t length = std::min(capacity, content.size());
  // No terminator is added; the caller has to go by the returned length, which is cut to capacity.
  std::memcpy(buffer, content.data(), length);
  return long(length);
}

void FakeLauncherSystem::SomeoneElseChanges() {
  if (appears_before_change.empty()) return;
  files[Absolute(appears_before_change)] = Kind::kRegular;
  appears_before_change.clear();
}

int FakeLauncherSystem::RenameNoReplace(const char* from, const char* to) {
  // This comes before SomeoneElseChanges, so when the rename is refused as unsupported, the
  // foreign file is still to come and meets the next change, such as a Link.
  if (rename_noreplace_error != 0) return rename_noreplace_error;
  SomeoneElseChanges();
  if (Exists(to)) return EEXIST;
  if (!Exists(from)) return ENOENT;
  // Only the kind moves. Entries in contents, unreadable and not_executable are keyed by path and
  // stay with the old name.
  files[Absolute(to)] = files[Absolute(from)];
  files.erase(Absolute(from));
  return 0;
}

int FakeLauncherSystem::Link(const char* from, const char* to) {
  if (link_error != 0) return link_error;
  SomeoneElseChanges();
  if (Exists(to)) return EEXIST;
  if (!Exists(from)) return ENOENT;
  files[Absolute(to)] = files[Absolute(from)];
  return 0;
}

int FakeLauncherSystem::Unlink(const char* path) {
  return files.erase(Absolute(path)) != 0 ? 0 : ENOENT;
}

int FakeLauncherSystem::Rename(const char* from, const char* to) {
  SomeoneElseChanges();
  auto file = files.find(Absolute(from));
  if (file == files.end()) return ENOENT;
  Kind kind = file->second;
  // The old name goes before the new one is written, so renaming a file to itself keeps it; the
  // other order would erase it.
  files.erase(file);
  files[Absolute(to)] = kind;  // replaces whatever was there
  return 0;
}

int FakeLauncherSystem::Become(const char* path, char* const* arguments) {
  became = Words(arguments);
  EXPECT_FALSE(became.empty());
  // EXPECT_FALSE lets the test run on, so the access to word 0 needs its own guard.
  if (!became.empty()) {
    EXPECT_EQ(became[0], path) << "argument 0 is the program's own path";
  }
  return become_error;
}

int FakeLauncherSystem::StartAndWait(const char* path, char* const* arguments,
                                     HeldSignals signals) {
  std::vector<std::string> words = Words(arguments);
  EXPECT_FALSE(words.empty());
  if (!words.empty()) {
    EXPECT_EQ(words[0], path) << "argument 0 is the program's own path";
  }
  // Looked up by the path exactly as passed, not through Absolute. A start that fails is not
  // recorded in started.
  auto error = start_errors.find(path);
  if (error != start_errors.end() && error->second != 0) return error->second;
  started.push_back(words);
  started_signals.push_back(signals);
  // The five words are the program, "/C", "RENAME", the old name and the new one. The result of
  // the rename is dropped and 0 is returned either way, so its outcome shows only in the tree.
  if (path == interpreter_path && words.size() == 5 && words[1] == "/C" && words[2] == "RENAME") {
    RenameNoReplace(words[3].c_str(), words[4].c_str());
  }
  return 0;
}

void FakeLauncherSystem::WriteOutput(const char* const* parts, int count) {
  for (int i = 0; i < count; ++i) output += parts[i];
}

void FakeLauncherSystem::WriteError(const char* const* parts, int count) {
  for (int i = 0; i < count; ++i) errors += parts[i];
}

}  // namespace qor
