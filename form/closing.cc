// The credit line that slides in along row 3, and the upload notice for an applicant.
#include "form/closing.h"

#include <string>
#include <string_view>

#include "form/appfile.h"
#include "form/console.h"
#include "form/keyboard.h"
#include "form/run_state.h"
#include "form/system.h"

#ifndef QOR_BOARD_PHONE
#define QOR_BOARD_PHONE "+1-555-0143"
#endif

namespace qor {

static_assert(sizeof(QOR_BOARD_PHONE) > 4, "BoardPhone needs at least four characters");

const char* const BoardPhone = QOR_BOARD_PHONE;

namespace {

// Wipes what a frame leaves of the line (all of it but the tail, which the next frame wipes).
constexpr std::string_view kEraseText = "                            ";
static_assert(kEraseText.size() == 28);

}  // namespace

void DrawCredit() {
  SetColour(LightGray);
  WriteText("C");
  SetColour(DarkGray);
  WriteText("oded");
  SetColour(LightGray);
  WriteText(" B");
  SetColour(DarkGray);
  WriteText("y ");
  SetColour(White);
  WriteText("D");
  SetColour(LightRed);
  WriteText("u");
  SetColour(Red);
  WriteText("sk ");
  SetColour(White);
  WriteText("S");
  SetColour(LightRed);
  WriteText("t");
  SetColour(Red);
  WriteText("rider ");
  SetColour(DarkGray);
  WriteText("/-FoR QOR-\\");
}

void ShowCredits() {
  ClearScreen();
  // Absolute deadlines, so that the frames keep their pace however long drawing takes.
  int64_t deadline = Form.system->NowNanoseconds();
  for (int column = 50; column >= 1; --column) {
    WriteText(kEraseText);
    MoveCursor(column, 3);
    DrawCredit();
    deadline += kCreditFramePauseNanoseconds;
    PauseUntil(deadline);  // each frame in one write, then a pause that a Ctrl-Break cuts short
    if (column != 1) {
      MoveCursor(column, 3);
      WriteText(kEraseText);
    }
  }
  WriteLineEnd();
}

namespace {

void WriteBullet() {
  SetColour(DarkGray);
  WriteText("  \xFE");
}

// Four spaces and the first character, the second, the middle, the second-last and the last.
void WriteShadedBoardPhone() {
  std::string_view phone = BoardPhone;
  size_t n = phone.size();
  WriteShaded("    " + std::string(phone.substr(0, 1)), phone.substr(1, 1), phone.substr(2, n - 4),
              phone.substr(n - 2, 1), phone.substr(n - 1, 1));
}

}  // namespace

void ShowUploadNotice() {
  WriteLineEnd();
  WriteLineEnd();
  WriteBullet();
  WriteShaded(" E", "n", "d, read th", "i", "s");
  SetColour(DarkGray);
  WriteText(", ");
  WriteLineEnd();
  WriteShaded("    N", "o", "w you have to UpLoad This ", "o", "n");
  WriteLineEnd();
  WriteShaded("    R", "a", "velnook bbs / QOR WH", "Q", ".");
  WriteLineEnd();
  WriteShadedBoardPhone();
  WriteLineEnd();
  WriteLineEnd();
  WriteBullet();
  // The name of the file as it was created: on a file system that tells letter case apart,
  // "-qor.app" would name another file.
  std::string middle = "e name of the file is : ";
  middle += char(AppFileNameCharacter(0));
  middle += char(AppFileNameCharacter(1));
  middle += "-qor";
  if (AppFile.number > 1) middle += std::to_string(AppFile.number);
  middle += ".A";
  WriteShaded(" T", "h", middle, "P", "P");
}

void AwaitReturnToBoard() {
  int seconds = Form.system->ReturnPauseSeconds();
  int idle_seconds = Form.system->IdleLimitSeconds();
  if (idle_seconds > 0 && idle_seconds < seconds) seconds = idle_seconds;
  if (seconds <= 0) return;
  if (Form.screen.cursor_column != 1) WriteLineEnd();
  WriteLineEnd();
  WriteBullet();
  WriteShaded(" P", "r", "ess a key to return to the boar", "d", ".");
  TakeNewKey(seconds * 1000);
}

}  // namespace qor
