// Fuzzes the reading of a board's drop file with any bytes under each of the names it may have.
// Checks: a good reading holds fields within their ranges and an alias without a control byte,
// that the options then take; a bad one names a line from 1 to one past the file's last and
// what is wrong, and its line for standard error is one line with no control byte in it.
//
// Input: one byte for the name (DOOR32.SYS, DOOR.SYS, DORINFO1.DEF or another), then the file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "form/drop_file.h"

using namespace qor;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"/bbs/node1/DOOR32.SYS", "DOOR.SYS", "dorinfo1.def", "drop"};
  const std::string_view name = kNames[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  DropFileReading reading = ParseDropFile(name, text);
  if (reading.good) {
    const DropFile& file = reading.file;
    for (unsigned char c : file.alias) Check(c >= 32 && c != 127);
    Check(file.alias.size() <= text.size());
    Check(file.minutes_left >= 0 && file.node >= 0 && file.screen_length >= 0);
    Check(file.screen_length <= 255);
    Check(file.telnet == (file.socket_handle >= 0));
    Check(file.telnet == false || file.kind == DropFileKind::kDoor32Sys);
    // Without a link on the command line: the drop file's socket, else standard I/O, never the
    // local form; with one, the command line's link stands.
    DoorOptions options;
    ApplyDropFile(file, &options);
    Check(options.minutes_left == file.minutes_left);
    Check(options.link == (file.telnet ? LinkKind::kSocket : LinkKind::kStdio));
    if (file.telnet) Check(options.socket_fd == file.socket_handle);
    DoorOptions on_stdio;
    on_stdio.link = LinkKind::kStdio;
    ApplyDropFile(file, &on_stdio);
    Check(on_stdio.link == LinkKind::kStdio && on_stdio.socket_fd == -1);
    return 0;
  }
  const std::string_view before_end = text.substr(0, text.find('\x1A'));
  size_t lines = 0;
  for (char c : before_end) lines += c == '\n';
  if (!before_end.empty() && before_end.back() != '\n') ++lines;
  Check(reading.line >= 1 && size_t(reading.line) <= lines + 1);
  Check(!reading.problem.empty());
  const std::string error = DropFileErrorLine(name, reading);
  Check(error.back() == '\n');
  for (size_t i = 0; i + 1 < error.size(); ++i) {
    unsigned char c = uint8_t(error[i]);
    Check(c >= 32 && c != 127);
  }
  return 0;
}
