// The one seam between qorread and the operating system: files in, standard output and standard
// error out. reader_system_posix.cc is the real thing; tests put a fake in its place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

struct ReaderSystem {
  virtual ~ReaderSystem() = default;
  // Reads the file into *bytes, stopping after limit + 1 bytes. 0, or the errno.
  virtual int ReadFile(const std::string& path, size_t limit, std::string* bytes) = 0;
  // Hands all bytes to standard output; false when it does not take them.
  virtual bool WriteOutput(std::string_view bytes) = 0;
  virtual void WriteError(std::string_view bytes) = 0;
};

}  // namespace qor
