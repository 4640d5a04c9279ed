// The other-info block (programming, group) and the roles block, the last of the file.
#include "form/appfile.h"
#include "form/console.h"
#include "form/questions.h"
#include "form/sections.h"

namespace qor {

// The empty lines and the heading go to the file only; on the screen the two line ends put the
// first question on row 3. Enter already moves to the next row, so each further line end leaves
// one row empty: the group question stands on row 5 after a no and on row 7 after a yes.
void AskOtherInfo() {
  ClearScreen();
  WriteAppEmptyLine();
  WriteAppEmptyLine();
  WriteAppFixed(kRowOtherHeading);
  WriteLineEnd();
  WriteLineEnd();
  if (AskYesNo({" D", "o", " you Co", "d", "e "}, "[Y/N] ? : ") == 'Y') {
    WriteLineEnd();
    WriteAppRow(kRowProgrammer, AskAnswer({" W", "h", "at Langua", "g", "e "}, ": ", 60));
  } else {
    WriteAppInstead(kRowProgrammer);
  }
  WriteLineEnd();
  if (AskYesNo({" A", "r", "e you in any group or associati", "o", "n "}, "[Y/N] ? : ") == 'Y') {
    WriteLineEnd();
    WriteAppRow(kRowGroup,
                AskAnswer({" W", "h", "at is the name of this gro", "u", "p "}, ": ", 60));
  } else {
    WriteAppInstead(kRowGroup);
  }
}

namespace {

struct RoleQuestion {
  ShadedLabel label;
  const char* suffix;
  AppRowId row;
};

// Table order is both the order of the questions on the screen and the order of their rows in the
// file.
constexpr RoleQuestion kRoleQuestions[] = {
    {{" C", "o", "uri", "e", "r "}, "(LD) [Y/N] ? : ", kRowCourier},
    {{" D", "i", "stribution Si", "t", "e "}, "[Y/N] ? : ", kRowDistributionSite},
    {{" L", "o", "aders / CoD", "e", "R "}, "[Y/N] ? : ", kRowLoadersCoder},
    {{" A", "N", "Si Arti", "s", "t "}, "[Y/N] ? : ", kRowAnsiArtist},
    {{" V", "G", "A/GiF Arti", "s", "t "}, "[Y/N] ? : ", kRowVgaGifArtist},
    {{" S", "c", "anning / Cracki", "n", "g "}, "(Pbx/Vmb) [Y/N] ? : ", kRowCrackingScanning},
};

constexpr const char* kRule =
    " \xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

void WriteNoticeLine(const char* text) {
  WriteText(text);
  WriteLineEnd();
}

}  // namespace

void AskRoles() {
  ClearScreen();
  WriteAppEmptyLine();
  WriteAppEmptyLine();
  WriteAppFixed(kRowRolesHeading);
  SetColour(LightCyan);
  WriteLineEnd();
  WriteLineEnd();
  WriteNoticeLine(kRule);
  WriteNoticeLine(" If you applying to be a ANSi/RiP/VGA");
  WriteNoticeLine(" artist, upload some of your *BEST*");
  WriteNoticeLine(" creations with you application.");
  WriteNoticeLine(kRule);
  WriteNoticeLine(" What would you like to do for QOR ??");
  WriteNoticeLine(kRule);
  WriteLineEnd();
  for (const RoleQuestion& role : kRoleQuestions) {
    bool yes = AskYesNo(role.label, role.suffix) == 'Y';
    WriteAppRow(role.row, yes ? kAppYes : kAppNo);
    // This compares addresses, so the loop variable must stay a reference: a copy would never
    // match an element. Index 5 is the last entry and has to follow the table's length. The last
    // question needs no line end because the screen is cleared next.
    if (&role != &kRoleQuestions[5]) WriteLineEnd();
  }
  ClearScreen();
  WriteAppEmptyLine();
}

}  // namespace qor
