// The applicant's run of the fault matrices, and the file bytes due at each step of it.
#include "tests/support/applicant_dialogue.h"

#include "tests/support/application_fixtures.h"

namespace {

// The code page 437 square of the block headings.
const std::string kSquare = "\xFE";

// An empty text gives the two bytes CR LF alone, so Row("") stands for a blank line of the file.
std::string Row(const std::string& text) {
  return text + "\r\n";
}

// Read top to bottom, the file_before and file_after pieces join into the whole file, so moving a
// row between them changes what is due at a step, not the final file. The Sysop Info heading is in
// file_before: a run ended at that question already has it, though nothing was answered there.
// Prompts are UTF-8 as the screen gives them, while the headings in the file use the single byte
// of kSquare.
std::vector<DialogueStep> BuildDialogue() {
  std::vector<DialogueStep> steps = {
      {"Apply", "■ Apply To QOR [Y/N] ? : ", "y", "", ""},
      {"Alias", "■ Alias : ", kDialogueAlias, "",
       Row("") + Row(std::string(kBanner)) + Row("") + Row(kSquare + " Personal Info " + kSquare) +
           Row(std::string("Alias : ") + kDialogueAlias)},
      {"FullName", "■ Full Name : ", "Ann Example", "", Row("FullName : Ann Example")},
      {"BirthDate", "■ Birth Date : ", "1970-01-01", "", Row("Birth Date : 1970-01-01")},
      {"VoicePhone", "■ Voice Phone : ", "555-0100", "", Row("Voice Phone : 555-0100")},
      {"DataPhone", "■ Data Phone : ", "555-0101", "", Row("Data Phone : 555-0101")},
      {"HaveVmb", "■ Do you have a VMB [Y/N] ? : ", "y", "", ""},
      {"VmbNumber", "■ VMB Number : ", "42", "", Row("Voice Mail Box : 42")},
      {"ModemSpec", "■ Modem Spec. : ", "28800", "",
       Row("Modem Spec. : 28800") + Row("") + Row("")},
      {"Sysop", "■ Are you sysop [Y/N] ? : ", "y", Row(kSquare + " Sysop Info " + kSquare), ""},
      {"BbsName", "■ BBS Name : ", "The Board", "", Row("Bbs Name : The Board")},
      {"Nodes", "■ How many node [1,2,3...] ? : ", "2", "", Row("Node : 2")},
      {"NodePhone", "■ Phone number of node 1 : ", "555-0199", "", Row("Node 1 : 555-0199")},
      {"BoardNet", "■ Your board's NET : ", "LocalNet", "", Row("Board Net : LocalNet")},
      {"Mailer", "■ Your board's Mailer : ", "MailerOne", "", Row("Mailer : MailerOne")},
      {"Password", "■ New user password : ", "sesame", "", Row("NUP : sesame")},
      {"Distro", "■ Distro & HQ : ", "none yet", "", Row("Distro : none yet")},
      {"Users", "■ How many users : ", "120", "", Row("Number of users : 120")},
      {"HdSpace", "■ HD Space [Megz] : ", "540", "", Row("HD Space : 540 Megz.")},
      {"Code", "■ Do you Code [Y/N] ? : ", "y",
       Row("") + Row("") + Row(kSquare + " Other Info " + kSquare), ""},
      {"Language", "■ What Language : ", "Pascal", "", Row("Programmer in : Pascal")},
      {"Group", "■ Are you in any group or association [Y/N] ? : ", "y", "", ""},
      {"GroupName", "■ What is the name of this group : ", "Night Owls", "",
       Row("Group Affiliate : Night Owls")},
      {"Courier", "■ Courier (LD) [Y/N] ? : ", "y",
       Row("") + Row("") + Row(kSquare + " Doing for QOR " + kSquare), Row("Courier LD : Yah!")},
      {"DistroSite", "■ Distribution Site [Y/N] ? : ", "n", "", Row("Distribution Site : Nope!")},
      {"Loaders", "■ Loaders / CoDeR [Y/N] ? : ", "yes", "", Row("Loaders / Coder : Yah!")},
      {"AnsiArtist", "■ ANSi Artist [Y/N] ? : ", "no", "", Row("ANSi  : Nope!")},
      {"VgaArtist", "■ VGA/GiF Artist [Y/N] ? : ", "Y", "", Row("VGA/GiF  : Yah!")},
      // The last row, then the empty line that ends the file.
      {"Scanning", "■ Scanning / Cracking (Pbx/Vmb) [Y/N] ? : ", "n", "",
       Row("Cracking / Scanning : Nope!") + Row("")},
  };
  return steps;
}

}  // namespace

const std::vector<DialogueStep>& ApplicantDialogue() {
  // Built at the first call and kept until the program ends, so callers may hold the reference and
  // indexes stay the same for all of them.
  static const std::vector<DialogueStep> steps = BuildDialogue();
  return steps;
}

std::string FileBytesBefore(size_t step) {
  const std::vector<DialogueStep>& steps = ApplicantDialogue();
  std::string bytes;
  // The size check lets a step past the end return the whole file instead of reading beyond the
  // table.
  for (size_t i = 0; i < steps.size() && i <= step; ++i) {
    bytes += steps[i].file_before;
    // The step asked about gives only its file_before, since its answer isn't in yet. For step 9,
    // Sysop, the bytes run through the modem row and its two blank lines and end with the Sysop
    // Info heading.
    if (i < step) bytes += steps[i].file_after;
  }
  return bytes;
}

std::string FileBytesAfterAnswer(size_t step) {
  // Unlike FileBytesBefore, this needs a step inside the table: at() throws std::out_of_range
  // otherwise.
  return FileBytesBefore(step) + ApplicantDialogue().at(step).file_after;
}

bool ScreenShows(const VtermScreen& screen, const std::string& text) {
  // Rows count from 1, and each is searched alone, so a text that wraps onto a second row isn't
  // found.
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.RowContains(row, text)) return true;
  }
  return false;
}

bool AsksForTheReturnKey(const VtermScreen& screen) {
  return ScreenShows(screen, "Press a key to return to the board.");
}

bool WaitForQuestion(PtySession& session, const DialogueStep& step,
                     std::chrono::milliseconds timeout) {
  // Every prompt ends in a blank, which a trimmed row loses.
  std::string shown = step.prompt.substr(0, step.prompt.size() - 1);
  return session.WaitUntil(
      [&](const VtermScreen& screen) {
        // Only the cursor's row counts; the same question left higher up on the screen must not
        // end the wait.
        std::string row = screen.RowTrimmed(screen.CursorRow());
        // The row has to end with the prompt, whatever stands before it. The length test comes
        // first because the unsigned subtraction would wrap on a shorter row and compare would
        // throw.
        if (row.size() < shown.size() ||
            row.compare(row.size() - shown.size(), shown.size(), shown) != 0) {
          return false;
        }
        // The cursor stands right behind the prompt: the form is waiting for the answer.
        size_t columns = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
        // skipped, so the three bytes of ■ count as one column.
        for (char c : row) columns += (c & 0xC0) != 0x80;
        // One column is for the trimmed blank and one for the cursor's place after it. "■ Alias :"
        // takes 9 columns, the blank is in column 10, and the cursor must be in 11.
        return size_t(screen.CursorColumn()) == columns + 2;
      },
      timeout);
}
