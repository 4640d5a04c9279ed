// The sysop block: whether the applicant runs a board and, for a sysop, nine details of it.
#include <string>

#include "form/appfile.h"
#include "form/console.h"
#include "form/sections.h"

void AskSysopInfo() {
  WriteAppLine("\xFE Sysop Info \xFE");
  WriteLineEnd();
  WriteLineEnd();
  if (AskYesNo({" A", "r", "e you sys", "o", "p "}, "[Y/N] ? : ") != 'Y') {
    WriteAppLine("Im not a Sysop.");
    return;
  }
  WriteLineEnd();
  WriteAppRow("Bbs Name : ", AskAnswer({" B", "B", "S Na", "m", "e "}, ": ", 60));
  WriteLineEnd();
  WriteAppRow("Node : ", AskAnswer({" H", "o", "w many no", "d", "e "}, "[1,2,3...] ? : ", 60));
  WriteAppRow("Node 1 : ", AskAnswer({" P", "h", "one number of nod", "e ", "1 "}, ": ", 60));
  WriteAppRow("Board Net : ", AskAnswer({" Y", "o", "ur board's N", "E", "T "}, ": ", 60));
  WriteAppRow("Mailer : ", AskAnswer({" Y", "o", "ur board's Mail", "e", "r "}, ": ", 60));
  WriteAppRow("NUP : ", AskMaskedAnswer({" N", "e", "w user passwo", "r", "d "}, ": ", 60));
  WriteAppRow("Distro : ", AskAnswer({" D", "i", "stro & ", "H", "Q "}, ": ", 60));
  WriteAppRow("Number of users : ", AskAnswer({" H", "o", "w many use", "r", "s "}, ": ", 60));
  std::string space = AskAnswer({" H", "D", " Spa", "c", "e "}, "[Megz] : ", 60);
  WriteAppRow("HD Space : ", space + " Megz.");
}
