// The application file. Text is collected in a 128-byte buffer that goes to the file system each
// time it is full and once more at the close; every create, write and close is tested at once.
#include "form/appfile.h"

#include <cerrno>
#include <cstring>

#include "form/cp437.h"
#include "form/failure.h"
#include "form/run_end.h"
#include "form/run_state.h"
#include "form/system.h"

namespace qor {

namespace {

void FailOnFile(int errno_value, FileOperation operation, Location location) {
  AppFile.failed = true;
  Fail(DosErrorNumber(errno_value, operation), location);
}

// Hands the buffer over; a store of fewer bytes than asked is a full disk (101).
void HandOverBuffer() {
  int count = AppFile.buffered;
  if (count == 0) return;
  AppFile.buffered = 0;
  int stored = Form.system->WriteFile(AppFile.handle, AppFile.buffer, count);
  if (stored < 0) FailOnFile(-stored, FileOperation::kWrite, kAtWriteAppFile);
  if (stored < count) {
    AppFile.failed = true;
    Fail(101, kAtWriteAppFile);
  }
}

void WriteBytes(std::string_view text) {
  while (!text.empty()) {
    size_t room = kAppFileBufferSize - AppFile.buffered;
    size_t part = text.size() < room ? text.size() : room;
    std::memcpy(AppFile.buffer + AppFile.buffered, text.data(), part);
    AppFile.buffered += int(part);
    text.remove_prefix(part);
    if (AppFile.buffered == kAppFileBufferSize) HandOverBuffer();
  }
}

// Whether the name with this number is taken.
bool NumberTaken(int number) {
  AppFile.number = number;
  return Form.system->NameTaken(AppFileName());
}

// A number above `taken` (whose name stands) whose name does not: the step doubles while the
// names stand, then halves back to a free name right above a taken one. Numbers freed below are
// not looked for; past the cap comes kMaxAppFileNumber + 1.
int FreeNumberAbove(int taken) {
  int step = 1;
  int free = taken + 1;
  while (free <= kMaxAppFileNumber && NumberTaken(free)) {
    taken = free;
    step *= 2;
    free = kMaxAppFileNumber - taken < step ? kMaxAppFileNumber + 1 : taken + step;
  }
  while (free - taken > 1) {
    int middle = taken + (free - taken) / 2;
    if (NumberTaken(middle)) {
      taken = middle;
    } else {
      free = middle;
    }
  }
  return free;
}

// The exclusive create of a numbered name above the first, taken one. A name that another
// caller made since the look is a collision: the search goes on above it.
int CreateNumberedAppFile() {
  int number = 1;
  int handle = -EEXIST;
  while (handle == -EEXIST) {
    number = FreeNumberAbove(number);
    if (number > kMaxAppFileNumber) break;
    AppFile.number = number;
    handle = Form.system->CreateFile(AppFileName());
  }
  return handle;
}

// A fixed line, such as "Im not a Sysop.", and CR LF.
void WriteAppLine(std::string_view text) {
  WriteBytes(text);
  WriteBytes("\r\n");
}

}  // namespace

uint8_t AppFileNameCharacter(int position) {
  if (size_t(position) >= Alias.size()) return '_';
  uint8_t character = uint8_t(Alias[position]);
  if (character == '/' || character == '\\' || character == ':' || character == 0) return '_';
  return character;
}

std::string AppFileName() {
  std::string name;
  for (int position = 0; position < 2; ++position) {
    uint8_t character = AppFileNameCharacter(position);
    // 127 too: its glyph is the house, and a raw DEL byte in a name is a trap for every shell.
    if (character >= 127) {
      name += GlyphUtf8(character);
    } else {
      name += char(character);
    }
  }
  if (AppFile.number > 1) return name + "-qor" + std::to_string(AppFile.number) + ".APP";
  return name + "-qor.APP";
}

void OpenAppFile() {
  AppFile.number = 1;
  int handle = Form.system->CreateFile(AppFileName());
  if (handle == -EEXIST) {
    handle = CreateNumberedAppFile();
    if (handle == -EEXIST) {
      AppFile.failed = true;
      Fail(DosErrorNumber(EEXIST, FileOperation::kOpen), kAtCreateAppFile,
           "every numbered name of the two letters is taken");
    }
  }
  if (handle < 0) FailOnFile(-handle, FileOperation::kOpen, kAtCreateAppFile);
  AppFile.open = true;
  AppFile.handle = handle;
  AppFile.buffered = 0;
  AppFile.failed = false;
}

void WriteAppHeader() {
  WriteAppEmptyLine();
  WriteAppFixed(kRowBanner);
  WriteAppEmptyLine();
  WriteAppFixed(kRowPersonalHeading);
  WriteAppRow(kRowAlias, Alias);
}

void WriteAppRow(AppRowId row, std::string_view answer) {
  WriteBytes(kAppRows[row].text);
  WriteBytes(answer);
  WriteBytes(kAppRows[row].suffix);
  WriteBytes("\r\n");
}

void WriteAppFixed(AppRowId row) {
  WriteAppLine(kAppRows[row].text);
}

void WriteAppInstead(AppRowId row) {
  WriteAppLine(kAppRows[row].instead);
}

void WriteAppEmptyLine() {
  WriteBytes("\r\n");
}

void CloseAppFile() {
  HandOverBuffer();
  AppFile.open = false;
  int result = Form.system->CloseFile(AppFile.handle);
  if (result < 0) FailOnFile(-result, FileOperation::kClose, kAtCloseAppFile);
}

}  // namespace qor
