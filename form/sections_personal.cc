// The alias question on the opening screen, and the personal block below it.
#include "form/appfile.h"
#include "form/console.h"
#include "form/questions.h"
#include "form/run_state.h"
#include "form/sections.h"

namespace qor {

// A door's caller finds the alias that the board knows already typed in.
void AskAlias() {
  WriteLineEnd();
  Alias = AskAnswerTypedIn({" A", "l", "i", "a", "s"}, " : ", 30, Form.caller_alias);
}

void AskPersonalInfo() {
  WriteLineEnd();
  WriteAppRow(kRowFullName, AskAnswer({" F", "u", "ll Na", "m", "e "}, ": ", 40));
  WriteLineEnd();
  WriteAppRow(kRowBirthDate, AskAnswer({" B", "i", "rth Da", "t", "e "}, ": ", 40));
  WriteLineEnd();
  WriteAppRow(kRowVoicePhone, AskAnswer({" V", "o", "ice Pho", "n", "e "}, ": ", 40));
  WriteLineEnd();
  WriteAppRow(kRowDataPhone, AskAnswer({" D", "a", "ta Pho", "n", "e "}, ": ", 40));
  WriteLineEnd();
  if (AskYesNo({" D", "o", " you have a V", "M", "B "}, "[Y/N] ? : ") == 'Y') {
    WriteLineEnd();
    WriteAppRow(kRowVoiceMailBox, AskAnswer({" V", "M", "B Numb", "e", "r "}, ": ", 40));
  } else {
    WriteAppInstead(kRowVoiceMailBox);
  }
  WriteLineEnd();
  WriteAppRow(kRowModem, AskAnswer({" M", "o", "dem Sp", "e", "c. "}, ": ", 40));
  WriteAppEmptyLine();
  WriteAppEmptyLine();
}

}  // namespace qor
