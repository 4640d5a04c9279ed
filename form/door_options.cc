// The door options of the command line.
#include "form/door_options.h"

#include <charconv>

namespace qor {

// The target is written on success alone, so a refused number leaves the earlier value standing.
bool ParseNumber(std::string_view text, int low, int high, int* value) {
  // std::from_chars would take a leading minus, so the first character must be a digit; this turns
  // away "-0" even where low is 0.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  int number = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // "5x" stops short of the end and "99999999999" overflows int; both are refused here.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

int IdleLimitSeconds(const DoorOptions& options) {
  // Zero is a given value and must not fall through to the default: a door with --idle=0 gets 0,
  // not 300.
  if (options.idle_seconds >= 0) return options.idle_seconds;
  return options.link == LinkKind::kTerminal ? 0 : kDoorIdleSeconds;
}

int ReturnPauseSeconds(const DoorOptions& options) {
  // The link is tested before the given value, the other way round from the idle limit, so --pause
  // 30 on a local terminal still gives 0.
  if (options.link == LinkKind::kTerminal) return 0;
  return options.pause_seconds >= 0 ? options.pause_seconds : kDoorPauseSeconds;
}

bool SpeaksCp437(const DoorOptions& options) {
  if (options.charset != Charset::kAuto) return options.charset == Charset::kCp437;
  return options.link != LinkKind::kTerminal;
}

bool AsksTerminal(const DoorOptions& options) {
  return options.charset == Charset::kAuto && options.link != LinkKind::kTerminal;
}

bool ParseSize(std::string_view text, int* columns, int* rows) {
  size_t x = text.find('x');
  // The split is at the first x: "80x25x2" leaves "25x2" for the rows, which ParseNumber refuses
  // for its trailing text.
  if (x == std::string_view::npos) return false;
  return ParseNumber(text.substr(0, x), 1, 9999, columns) &&
         ParseNumber(text.substr(x + 1), 1, 9999, rows);
}

DoorOptionResult ReadDoorOption(int argc, const char* const* argv, int* index,
                                DoorOptions* options) {
  std::string_view argument = argv[*index];
  // Without '=' find gives npos and substr keeps the whole argument, so equal sizes mean no inline
  // value. "--dir=" does have one, an empty one, and so does not reach for the next argument.
  std::string_view name = argument.substr(0, argument.find('='));
  bool has_inline_value = name.size() < argument.size();
  if (name == "--stdio") {
    // --stdio and --socket exclude each other in either order; the other half of the check is in
    // the --socket branch.
    if (has_inline_value || options->link == LinkKind::kSocket) return DoorOptionResult::kBad;
    options->link = LinkKind::kStdio;
    return DoorOptionResult::kTaken;
  }
  // Names are checked before any value is fetched, so *index stays put for an option that belongs
  // to the caller.
  if (name != "--socket" && name != "--charset" && name != "--size" && name != "--dir" &&
      name != "--idle" && name != "--dropfile" && name != "--pause") {
    return DoorOptionResult::kNotDoorOption;
  }
  std::string_view value;
  if (has_inline_value) {
    value = argument.substr(name.size() + 1);
  } else if (*index + 1 < argc) {
    // The next argument is taken whatever it looks like, so "--idle -5" fails as a bad number, not
    // as a missing value.
    value = argv[++*index];
  } else {
    return DoorOptionResult::kBad;
  }
  if (name == "--socket") {
    if (options->link == LinkKind::kStdio) return DoorOptionResult::kBad;
    if (!ParseNumber(value, 0, 1 << 30, &options->socket_fd)) return DoorOptionResult::kBad;
    // Set after the number has parsed, so a refused handle does not turn the link into a socket.
    options->link = LinkKind::kSocket;
  } else if (name == "--charset") {
    if (value == "auto") {
      options->charset = Charset::kAuto;
    } else if (value == "cp437") {
      options->charset = Charset::kCp437;
    } else if (value == "utf8") {
      options->charset = Charset::kUtf8;
    } else {
      return DoorOptionResult::kBad;
    }
  } else if (name == "--idle") {
    // A day at most: the limit must fit the clock's arithmetic with room to spare.
    if (!ParseNumber(value, 0, 86400, &options->idle_seconds)) return DoorOptionResult::kBad;
  } else if (name == "--pause") {
    if (!ParseNumber(value, 0, 86400, &options->pause_seconds)) return DoorOptionResult::kBad;
  } else if (name == "--dropfile") {
    if (value.empty()) return DoorOptionResult::kBad;
    options->drop_file = value;
  } else if (name == "--dir") {
    if (value.empty()) return DoorOptionResult::kBad;
    options->directory = value;
  } else if (!ParseSize(value, &options->columns, &options->rows)) {
    return DoorOptionResult::kBad;
  }
  return DoorOptionResult::kTaken;
}

}  // namespace qor
