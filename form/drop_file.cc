// The three drop-file layouts, read field by field from their lines.
#include "form/drop_file.h"

#include <utility>
#include <vector>

namespace qor {

namespace {

// The lines the form reads of each layout: a shorter file is cut short.
constexpr int kDoor32SysLines = 11;   // communication type ... node number
constexpr int kDoorSysLines = 36;     // port ... alias
constexpr int kDorinfoDefLines = 12;  // board name ... minutes left

constexpr int kMaxHandle = 1 << 30;
constexpr int kMaxMinutes = 1000000;  // boards write large numbers for callers without a limit
constexpr int kMaxNode = 65535;
constexpr int kMaxScreenLength = 255;

constexpr std::string_view kDosEndOfFile = "\x1A";
constexpr std::string_view kNoHandle = "-1";  // a door run on standard I/O: no socket of its own

bool Fault(DropFileReading* reading, int line, std::string problem) {
  reading->good = false;
  reading->line = line;
  reading->problem = std::move(problem);
  return false;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A field quoted in a message for standard error: controls as '?', so that a file's bytes never
// act on the terminal, and a long field cut.
std::string Quoted(std::string_view field) {
  constexpr size_t kMaxShown = 40;
  std::string quoted = "\"";
  for (unsigned char c : field.substr(0, kMaxShown)) quoted += c < 32 || c == 127 ? '?' : char(c);
  if (field.size() > kMaxShown) quoted += "...";
  return quoted + "\"";
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  text = text.substr(0, text.find(kDosEndOfFile));
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(Trimmed(text.substr(0, end)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// "COM1" (DORINFOn.DEF) or "COM1:" (DOOR.SYS), COM0 being the local console.
bool IsPort(std::string_view text, bool colon) {
  if (colon) {
    if (text.empty() || text.back() != ':') return false;
    text.remove_suffix(1);
  }
  int number = 0;
  return text.size() > 3 && SameLetters(text.substr(0, 3), "COM") &&
         ParseNumber(text.substr(3), 0, 255, &number);
}

// The layout that the name stands for, if it is one of the three.
bool KindFromName(std::string_view name, DropFileKind* kind) {
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (SameLetters(name, "DOOR32.SYS")) {
    *kind = DropFileKind::kDoor32Sys;
  } else if (SameLetters(name, "DOOR.SYS")) {
    *kind = DropFileKind::kDoorSys;
  } else if (name.size() == 12 && SameLetters(name.substr(0, 7), "DORINFO") &&
             SameLetters(name.substr(8), ".DEF")) {
    *kind = DropFileKind::kDorinfoDef;
  } else {
    return false;
  }
  return true;
}

// A handle's shape, whatever its size, so that one out of range is told at its own line: digits,
// or -1 for none.
bool LooksLikeHandle(std::string_view text) {
  if (text == kNoHandle) return true;
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The layout that the text has; the name decides only when the text fits none.
bool KindFromText(const std::vector<std::string_view>& lines, std::string_view name,
                  DropFileKind* kind) {
  int number = 0;
  if (!lines.empty() && IsPort(lines[0], true)) {
    *kind = DropFileKind::kDoorSys;
  } else if (lines.size() >= 4 && IsPort(lines[3], false)) {
    *kind = DropFileKind::kDorinfoDef;
  } else if (lines.size() >= 2 && ParseNumber(lines[0], 0, 9, &number) &&
             LooksLikeHandle(lines[1])) {
    *kind = DropFileKind::kDoor32Sys;
  } else {
    return KindFromName(name, kind);
  }
  return true;
}

// Reads the lines of one layout, stopping at the first line at fault.
class Reader {
 public:
  Reader(const std::vector<std::string_view>& lines, DropFileReading* reading)
      : lines_(lines), reading_(reading) {}

  bool HasLines(int count, std::string_view layout) {
    if (int(lines_.size()) >= count) return true;
    return Fault(int(lines_.size()) + 1, "the file ends here, but " + std::string(layout) +
                                             " has " + std::to_string(count) + " lines");
  }

  std::string_view Line(int number) const { return lines_[size_t(number - 1)]; }

  bool Number(int number, std::string_view what, int low, int high, int* value) {
    if (ParseNumber(Line(number), low, high, value)) return true;
    return Fault(number, std::string(what) + " " + Quoted(Line(number)) + " is not a number from " +
                             std::to_string(low) + " to " + std::to_string(high));
  }

  bool Fault(int line, std::string problem) {
    return qor::Fault(reading_, line, std::move(problem));
  }

 private:
  const std::vector<std::string_view>& lines_;
  DropFileReading* reading_;
};

bool ReadDoor32Sys(Reader* reader, DropFile* file) {
  if (!reader->HasLines(kDoor32SysLines, "DOOR32.SYS")) return false;
  int type = 0;
  if (!reader->Number(1, "the communication type", 0, 2, &type)) return false;
  if (type == 1) {
    return reader->Fault(1,
                         "communication type 1 is a serial port; the form is served locally "
                         "(0) or on a telnet socket (2)");
  }
  int handle = -1;
  if (reader->Line(2) != kNoHandle && !reader->Number(2, "the handle", 0, kMaxHandle, &handle)) {
    return false;
  }
  // A telnet caller with no handle is on the door's standard I/O, relayed by the board.
  file->telnet = type == 2 && handle >= 0;
  if (file->telnet) file->socket_handle = handle;
  file->alias = reader->Line(7);
  return reader->Number(9, "the minutes left", 0, kMaxMinutes, &file->minutes_left) &&
         reader->Number(11, "the node number", 0, kMaxNode, &file->node);
}

bool ReadDoorSys(Reader* reader, DropFile* file) {
  if (!reader->HasLines(kDoorSysLines, "DOOR.SYS")) return false;
  if (!IsPort(reader->Line(1), true)) {
    return reader->Fault(1, "the port " + Quoted(reader->Line(1)) + " is not COMn:");
  }
  file->alias = reader->Line(36);
  return reader->Number(4, "the node number", 0, kMaxNode, &file->node) &&
         reader->Number(19, "the minutes left", 0, kMaxMinutes, &file->minutes_left) &&
         reader->Number(21, "the screen length", 0, kMaxScreenLength, &file->screen_length);
}

bool ReadDorinfoDef(Reader* reader, std::string_view name, DropFile* file) {
  if (!reader->HasLines(kDorinfoDefLines, "DORINFO1.DEF")) return false;
  if (!IsPort(reader->Line(4), false)) {
    return reader->Fault(4, "the port " + Quoted(reader->Line(4)) + " is not COMn");
  }
  // Boards put the alias in the first and last name: a one-word alias leaves the last empty or
  // writes it there again. Other boards write the real name, which stays whole.
  file->alias = reader->Line(7);
  if (!reader->Line(8).empty() && reader->Line(8) != reader->Line(7)) {
    file->alias += ' ';
    file->alias += reader->Line(8);
  }
  // DORINFO1.DEF is node 1's file, DORINFO2.DEF node 2's.
  DropFileKind kind;
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (KindFromName(base, &kind) && kind == DropFileKind::kDorinfoDef && base[7] >= '1' &&
      base[7] <= '9') {
    file->node = base[7] - '0';
  }
  return reader->Number(12, "the minutes left", 0, kMaxMinutes, &file->minutes_left);
}

// An alias with a control character in it would act as editing keys when it is typed in.
bool CheckAlias(Reader* reader, int line, const std::string& alias) {
  for (unsigned char c : alias) {
    if (c < 32 || c == 127) return reader->Fault(line, "the alias holds a control character");
  }
  return true;
}

}  // namespace

DropFileReading ParseDropFile(std::string_view name, std::string_view text) {
  DropFileReading reading;
  const std::vector<std::string_view> lines = SplitLines(text);
  Reader reader(lines, &reading);
  DropFile& file = reading.file;
  if (!KindFromText(lines, name, &file.kind)) {
    reader.Fault(1, "not a DOOR32.SYS, DOOR.SYS or DORINFO1.DEF drop file");
    return reading;
  }
  switch (file.kind) {
    case DropFileKind::kDoor32Sys:
      reading.good = ReadDoor32Sys(&reader, &file) && CheckAlias(&reader, 7, file.alias);
      break;
    case DropFileKind::kDoorSys:
      reading.good = ReadDoorSys(&reader, &file) && CheckAlias(&reader, 36, file.alias);
      break;
    case DropFileKind::kDorinfoDef:
      reading.good = ReadDorinfoDef(&reader, name, &file) && CheckAlias(&reader, 7, file.alias);
      break;
  }
  return reading;
}

void ApplyDropFile(const DropFile& file, DoorOptions* options) {
  // A link given on the command line stands: a board that relays the caller's socket to the
  // door's pty may still name that socket, which the door must then leave to the board.
  if (options->link == LinkKind::kTerminal) {
    options->link = file.telnet ? LinkKind::kSocket : LinkKind::kStdio;
    if (file.telnet) options->socket_fd = file.socket_handle;
  }
  options->minutes_left = file.minutes_left;
  options->screen_length = file.screen_length;
}

std::string DropFileErrorLine(std::string_view path, const DropFileReading& reading) {
  return "qorapp: --dropfile " + std::string(path) + ": line " + std::to_string(reading.line) +
         ": " + reading.problem + "\n";
}

}  // namespace qor
