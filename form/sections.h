// The question sections of the form. Each draws its questions, reads the answers and writes
// each answer's row to the application file right after it is given.
#pragma once

namespace qor {

void AskAlias();         // the alias, below the apply question
void AskPersonalInfo();  // name, birth date, phones, voice-mail box, modem
void AskSysopInfo();     // whether the applicant runs a board, and its details
void AskOtherInfo();     // programming and group
void AskRoles();         // the notice and the six roles

}  // namespace qor
