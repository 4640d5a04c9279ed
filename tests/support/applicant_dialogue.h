// One applicant's whole run, step by step: every question of the form in the order it is asked
// (the longest path: a voice-mail box, a sysop, a coder in a group), the answer typed at it, and
// the bytes of the application file written before the question and after the answer. The fault
// matrices end runs at each step and compare the file with the bytes that were due by then.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

struct DialogueStep {
  std::string name;         // for test names: letters and digits only
  std::string prompt;       // the question line as the screen shows it, suffix included
  std::string answer;       // typed before Enter
  std::string file_before;  // written to the file before the question is shown
  std::string file_after;   // written right after the answer
};

// The alias of the run, and the file it names.
inline constexpr char kDialogueAlias[] = "Zed";
inline constexpr char kDialogueFileName[] = "Ze-qor.APP";

// The questions in order.
const std::vector<DialogueStep>& ApplicantDialogue();

// The file's bytes due before step `step` is shown (all of them when step is past the end).
std::string FileBytesBefore(size_t step);
// The file's bytes due once the answer of step `step` is in.
std::string FileBytesAfterAnswer(size_t step);

// Waits until the question line of the step stands on the screen with the cursor behind it.
bool WaitForQuestion(PtySession& session, const DialogueStep& step,
                     std::chrono::milliseconds timeout = kDefaultWait);
// Whether some row of the screen holds the text.
bool ScreenShows(const VtermScreen& screen, const std::string& text);
// Whether a door's last line, asking for the key that returns to the board, stands there.
bool AsksForTheReturnKey(const VtermScreen& screen);
