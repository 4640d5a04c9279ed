// Fuzzes the launcher's environment lookup and PATH splitting with any environment block, and
// runs the whole command list over it on a system where directories hold what the input says.
// Checks: the lookup finds what a plain reading of the block finds, every PATH entry is whole
// and fits its buffer, the search ends, and nothing is started but the interpreter that COMSPEC
// names and a QORPLY that was found.
//
// Input: one mode byte, then the environment block: strings ended by zero bytes.
//   bits 0-2  the names each directory lists: qorply.com, QORPLY.EXE, Qorply.bat
//   bit 3     the listed names are directories, not files
//   bit 4     the current directory cannot be told
//   bit 5     the current directory is as long as a path can be
//   bits 6-7  the size of a small buffer handed to GetPathEntry: 2, 3, 9 or 64
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "launcher/environment.h"
#include "launcher/launcher_system.h"
#include "launcher/name_match.h"
#include "launcher/runner.h"

namespace qor {
namespace {

constexpr size_t kSmallCapacities[4] = {2, 3, 9, 64};

[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "launcher environment fuzzer: %s\n", what);
  std::abort();
}

void Check(bool holds, const char* what) {
  if (!holds) Fault(what);
}

// Whether a zero byte ends the text within `capacity` bytes.
bool EndsWithin(const char* text, size_t capacity) {
  return memchr(text, '\0', capacity) != nullptr;
}

struct FuzzSystem final : LauncherSystem {
  std::vector<std::string> strings;
  std::vector<char*> environment;
  std::vector<const char*> listing;
  size_t next_entry = 0;
  bool listing_open = false;
  bool entries_are_directories = false;
  bool no_current_directory = false;
  bool longest_current_directory = false;
  bool have_comspec = false;
  std::string comspec;  // what a plain reading finds
  std::string output;
  std::string errors;
  int starts = 0;
  bool qorply_ran = false;  // a found QORPLY was started, directly or through COMSPEC

  char* const* Environment() override { return environment.data(); }

  bool CurrentDirectory(char* buffer, size_t capacity) override {
    if (no_current_directory) return false;
    std::string directory = "/work";
    if (longest_current_directory) directory = "/" + std::string(capacity - 2, 'd');
    if (directory.size() + 1 > capacity) return false;
    std::memcpy(buffer, directory.c_str(), directory.size() + 1);
    return true;
  }

  int OpenDirectory(const char* path) override {
    Check(!listing_open, "a listing was opened inside another");
    Check(EndsWithin(path, kFullNameCapacity), "a directory name overran its buffer");
    Check(path[0] != '\0' && path[std::strlen(path) - 1] == '/',
          "a directory to search does not end in /");
    listing_open = true;
    next_entry = 0;
    return 0;
  }

  const char* NextDirectoryEntry() override {
    Check(listing_open, "a directory was read without being opened");
    return next_entry < listing.size() ? listing[next_entry++] : nullptr;
  }

  void CloseDirectory() override {
    Check(listing_open, "a listing was closed twice");
    listing_open = false;
  }

  bool IsRegularFile(const char* path) override {
    Check(EndsWithin(path, kFullNameCapacity), "a file name overran its buffer");
    return !entries_are_directories;
  }

  bool Exists(const char* path) override { return IsRegularFile(path); }

  // Every file is a program of this system; none is the launcher, and every one may be run.
  bool IsExecutableFile(const char* path) override { return IsRegularFile(path); }
  bool IsOwnProgram(const char*) override { return false; }
  long ReadStart(const char* path, char* buffer, size_t capacity) override {
    Check(EndsWithin(path, kFullNameCapacity), "a file name overran its buffer");
    size_t length = std::min<size_t>(capacity, 4);
    std::memcpy(buffer,
                "\x7f"
                "ELF",
                length);
    return long(length);
  }

  // The launcher renames nothing itself and becomes nothing: those are the interpreter's.
  int RenameNoReplace(const char*, const char*) override { Fault("the launcher renamed a file"); }
  int Link(const char*, const char*) override { Fault("the launcher linked a file"); }
  int Unlink(const char*) override { Fault("the launcher removed a file"); }
  int Rename(const char*, const char*) override { Fault("the launcher renamed a file"); }
  int Become(const char*, char* const*) override { Fault("the launcher became a program"); }

  int StartAndWait(const char* path, char* const* arguments, HeldSignals signals) override {
    ++starts;
    Check(starts <= 3, "more programs started than the list has commands");
    Check(arguments[0] != nullptr && std::strcmp(arguments[0], path) == 0,
          "argument 0 is not the program");
    int count = 0;
    while (arguments[count] != nullptr) ++count;
    Check(count <= kMaxTailWords + 1, "too many arguments");
    // The interpreter is started with "/C" first: a RENAME of the list, or a batch QORPLY. Every
    // other start is a QORPLY program found in a listing, whatever COMSPEC names.
    if (count >= 2 && std::strcmp(arguments[1], "/C") == 0) {
      Check(have_comspec && comspec == path, "an interpreter command started other than COMSPEC");
      bool rename = count >= 3 && std::strcmp(arguments[2], "RENAME") == 0;
      // A held signal ends QORPLY, never a rename (the file would stay renamed).
      Check(signals == (rename ? HeldSignals::kKept : HeldSignals::kPassedOn),
            "held signals go to other than QORPLY");
      if (!rename) {
        Check(count >= 3 && ListedQorply(arguments[2], true), "COMSPEC ran other than QORPLY.BAT");
        qorply_ran = true;
      }
      return 0;
    }
    Check(ListedQorply(path, false), "started something that is neither COMSPEC nor a QORPLY");
    Check(signals == HeldSignals::kPassedOn, "QORPLY does not get the held signals");
    // A found program's name was built in a buffer.
    Check(std::strlen(path) < kFullNameCapacity, "a program name overran its buffer");
    qorply_ran = true;
    return 0;
  }

  // Whether `path` ends in a listed name that is a file: the batch file, or one of the others.
  bool ListedQorply(const char* path, bool batch) const {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    return !entries_are_directories && NamesEqualIgnoringCase(name, "QORPLY.BAT") == batch &&
           std::any_of(listing.begin(), listing.end(),
                       [&](const char* listed) { return std::strcmp(listed, name) == 0; });
  }

  void WriteOutput(const char* const* parts, int count) override {
    for (int i = 0; i < count; ++i) output += parts[i];
  }
  void WriteError(const char* const* parts, int count) override {
    for (int i = 0; i < count; ++i) errors += parts[i];
  }
};

FuzzSystem Fake;

// The first string that is exactly NAME=..., its value with controls at the start skipped;
// nullptr when missing or empty.
const char* PlainLookup(const char* name) {
  size_t length = std::strlen(name);
  for (char* string : Fake.environment) {
    if (string == nullptr) break;
    if (std::strncmp(string, name, length) != 0 || string[length] != '=') continue;
    const char* value = string + length + 1;
    if (*value == '\0') return nullptr;
    while (*value >= 1 && *value <= 31) ++value;
    return value;
  }
  return nullptr;
}

// PATH split plainly at ':', empty entries and those too long for the buffer left out.
std::vector<std::string> PlainPathEntries(size_t capacity) {
  std::vector<std::string> entries;
  const char* path = PlainLookup("PATH");
  if (path == nullptr) return entries;
  std::string value = path;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = std::min(value.find(':', start), value.size());
    std::string entry = value.substr(start, end - start);
    if (!entry.empty() && entry.size() + 2 <= capacity) {
      if (entry.back() != '/') entry += '/';
      entries.push_back(entry);
    }
    start = end + 1;
  }
  return entries;
}

void CheckPathEntries(size_t capacity) {
  std::vector<std::string> expected = PlainPathEntries(capacity);
  std::vector<char> entry(capacity + 16, '\x7f');  // a guard behind the buffer
  PathCursor cursor = StartPath();
  for (size_t k = 1; k <= expected.size() + 1; ++k) {
    bool found = GetPathEntry(&cursor, entry.data(), capacity);
    Check(std::all_of(entry.begin() + capacity, entry.end(), [](char c) { return c == '\x7f'; }),
          "GetPathEntry wrote past its buffer");
    if (k > expected.size()) {
      Check(!found, "GetPathEntry gives more entries than PATH holds");
      break;
    }
    Check(found, "GetPathEntry lost an entry");
    Check(EndsWithin(entry.data(), capacity), "a PATH entry is not ended within its buffer");
    Check(expected[k - 1] == entry.data(), "a PATH entry differs from PATH");
  }
}

}  // namespace
}  // namespace qor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qor;
  if (size == 0) return 0;
  uint8_t mode = data[0];
  Fake.strings.clear();
  // The block: strings ended by zero bytes; a last one without its zero byte counts too.
  std::string current;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      Fake.strings.push_back(current);
      current.clear();
    } else {
      current += char(data[i]);
    }
  }
  if (!current.empty()) Fake.strings.push_back(current);
  Fake.environment.clear();
  for (std::string& s : Fake.strings) Fake.environment.push_back(s.data());
  Fake.environment.push_back(nullptr);

  Fake.listing.clear();
  if (mode & 1) Fake.listing.push_back("qorply.com");
  if (mode & 2) Fake.listing.push_back("QORPLY.EXE");
  if (mode & 4) Fake.listing.push_back("Qorply.bat");
  Fake.entries_are_directories = (mode & 8) != 0;
  Fake.no_current_directory = (mode & 16) != 0;
  Fake.longest_current_directory = (mode & 32) != 0;
  Fake.listing_open = false;
  Fake.output.clear();
  Fake.errors.clear();
  Fake.starts = 0;
  Fake.qorply_ran = false;
  System = &Fake;

  for (const char* name : {"COMSPEC", "PATH"}) {
    Check(FindEnvValue(name) == PlainLookup(name), "FindEnvValue differs from the block");
  }
  const char* comspec = PlainLookup("COMSPEC");
  Fake.have_comspec = comspec != nullptr;
  Fake.comspec = comspec != nullptr ? comspec : "";

  CheckPathEntries(kFullNameCapacity);
  CheckPathEntries(kSmallCapacities[mode >> 6]);

  int status = CommandList();
  Check(status == (Fake.qorply_ran ? 0 : 1), "the status does not tell whether QORPLY ran");
  Check(Fake.qorply_ran == Fake.errors.empty(), "a line on standard error, yet QORPLY ran");
  Check(Fake.errors.empty() || (Fake.errors.rfind("qorrun: ", 0) == 0 &&
                                Fake.errors.find('\n') == Fake.errors.size() - 1),
        "standard error holds other than one line of the launcher's");
  Check(!Fake.listing_open, "a listing was left open");
  Check(Fake.output.empty() || Fake.output == "Bad command or file name\r\n",
        "the launcher printed something else than its one message");
  if (Fake.listing.empty() || Fake.entries_are_directories) {
    Check(!Fake.output.empty(), "no QORPLY anywhere, and no message");
  }
  return 0;
}
