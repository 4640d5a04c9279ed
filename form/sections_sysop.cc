// The sysop block: whether the applicant runs a board and, for a sysop, nine details of it.
#include "form/appfile.h"
#include "form/console.h"
#include "form/questions.h"
#include "form/sections.h"

namespace qor {

void AskSysopInfo() {
  WriteAppFixed(kRowSysopHeading);
  WriteLineEnd();
  WriteLineEnd();
  if (AskYesNo({" A", "r", "e you sys", "o", "p "}, "[Y/N] ? : ") != 'Y') {
    // One sentence takes the place of the details: after a no this is the only row below the
    // heading, and none of the nine questions is asked.
    WriteAppInstead(kRowBoardName);
    return;
  }
  WriteLineEnd();
  WriteAppRow(kRowBoardName, AskAnswer({" B", "B", "S Na", "m", "e "}, ": ", 60));
  WriteLineEnd();
  WriteAppRow(kRowNodes, AskAnswer({" H", "o", "w many no", "d", "e "}, "[1,2,3...] ? : ", 60));
  // From here on no line end is written between questions. The Enter that closes an answer already
  // moves down, so on a screen cleared beforehand these stand on rows 8 to 14 without gaps.
  WriteAppRow(kRowNode1Phone, AskAnswer({" P", "h", "one number of nod", "e ", "1 "}, ": ", 60));
  WriteAppRow(kRowBoardNet, AskAnswer({" Y", "o", "ur board's N", "E", "T "}, ": ", 60));
  WriteAppRow(kRowMailer, AskAnswer({" Y", "o", "ur board's Mail", "e", "r "}, ": ", 60));
  WriteAppRow(kRowNewUserPassword,
              AskMaskedAnswer({" N", "e", "w user passwo", "r", "d "}, ": ", 60));
  WriteAppRow(kRowDistro, AskAnswer({" D", "i", "stro & ", "H", "Q "}, ": ", 60));
  WriteAppRow(kRowUsers, AskAnswer({" H", "o", "w many use", "r", "s "}, ": ", 60));
  WriteAppRow(kRowHdSpace, AskAnswer({" H", "D", " Spa", "c", "e "}, "[Megz] : ", 60));
}

}  // namespace qor
