// The opening screen and the order of the run: the questions and the file for an applicant, the
// credits for everyone, the upload notice for an applicant.
#include "form/main_flow.h"

#include "form/appfile.h"
#include "form/closing.h"
#include "form/console.h"
#include "form/questions.h"
#include "form/run_state.h"
#include "form/sections.h"

namespace qor {

void AskApply() {
  ClearScreen();
  ApplyFlag = 0;
  SetColour(LightCyan);
  for (int i = 0; i < 4; ++i) WriteLineEnd();
  SetColour(LightCyan);
  WriteText("  Q");
  SetColour(LightBlue);
  WriteText("O");
  SetColour(DarkGray);
  WriteText("R");
  SetColour(LightCyan);
  WriteText(" A");
  SetColour(LightBlue);
  WriteText("p");
  SetColour(DarkGray);
  WriteText("plication");
  WriteLineEnd();
  SetColour(Cyan);
  WriteText("  \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4");
  WriteLineEnd();
  WriteLineEnd();
  if (AskYesNo({" A", "p", "ply To Q", "O", "R "}, "[Y/N] ? : ") == 'Y') ApplyFlag = 1;
}

int RunForm() {
  PrepareConsole();
  AskApply();
  if (ApplyFlag == 1) {
    AskAlias();
    OpenAppFile();
    WriteAppHeader();
    AskPersonalInfo();
    ClearScreen();
    AskSysopInfo();
    AskOtherInfo();
    AskRoles();
    CloseAppFile();
  }
  ShowCredits();
  if (ApplyFlag == 1) ShowUploadNotice();
  AwaitReturnToBoard();
  SendBeforeEnd();
  return 0;
}

}  // namespace qor
