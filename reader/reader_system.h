// The one seam between qorread and the operating system: files in, standard output and standard
// error out. reader_system_posix.cc is the real thing; tests put a fake in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

// What ReadFile gives for a FIFO, a device or a socket: no errno says it.
inline constexpr int kNotRegularFile = -1;

struct ReaderSystem {
  virtual ~ReaderSystem() = default;
  // Reads the regular file into *bytes, stopping after limit + 1 bytes, and never waits for a
  // writer. 0, the errno, or kNotRegularFile for anything else of the name (a directory gives
  // EISDIR).
  virtual int ReadFile(const std::string& path, size_t limit, std::string* bytes) = 0;
  // Hands all bytes to standard output; false when it does not take them.
  virtual bool WriteOutput(std::string_view bytes) = 0;
  virtual void WriteError(std::string_view bytes) = 0;
};

}  // namespace qor
