// Each step waits until a text is on the screen (a question waiting for its answer), lets the
// screen settle, takes the picture the step names, if any, and types the step's keys.
#include "tools/screenshots/picture_script.h"

#include <chrono>

#include "tools/screenshots/screen_picture.h"
#include "tools/screenshots/terminal_run.h"

namespace qor {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kScreenWait{5000};
constexpr milliseconds kQuiet{150};
constexpr milliseconds kLongestSettle{3000};
// The credit line takes about a second; the rest is slack for a loaded machine.
constexpr milliseconds kEndWait{15000};

struct Step {
  const char* wait_for;
  const char* picture;  // "" for none
  const char* keys;
};

// One applicant who runs a board, codes, is in a group and offers two roles, so that every
// screen shows its longest form. All names and numbers are made up.
constexpr Step kSteps[] = {
    {"Apply To QOR [Y/N] ? : ", "opening", "y\r"},
    {"Alias : ", "", "Zed\r"},
    {"Full Name : ", "", "Zed Harlow\r"},
    {"Birth Date : ", "", "14/03/1975\r"},
    {"Voice Phone : ", "", "+1-555-0187\r"},
    {"Data Phone : ", "", "+1-555-0188\r"},
    {"Do you have a VMB [Y/N] ? : ", "", "y\r"},
    {"VMB Number : ", "", "+1-555-0190 box 12\r"},
    {"Modem Spec. : ", "personal", "28800 V.34\r"},
    {"Are you sysop [Y/N] ? : ", "", "y\r"},
    {"BBS Name : ", "", "The Quiet Harbour\r"},
    {"How many node [1,2,3...] ? : ", "", "2\r"},
    {"Phone number of node 1 : ", "", "+1-555-0191\r"},
    {"Your board's NET : ", "", "HarbourNet 77:1/2\r"},
    {"Your board's Mailer : ", "", "HarbourMail 2.1\r"},
    {"New user password : ", "", "lighthouse\r"},
    {"Distro & HQ : ", "", "Distro site\r"},
    {"How many users : ", "", "140\r"},
    {"HD Space [Megz] : ", "sysop", "540\r"},
    {"Do you Code [Y/N] ? : ", "", "y\r"},
    {"What Language : ", "", "C and assembler\r"},
    {"Are you in any group or association [Y/N] ? : ", "", "y\r"},
    {"What is the name of this group : ", "other", "Harbour Crew\r"},
    {"Courier (LD) [Y/N] ? : ", "", "n\r"},
    {"Distribution Site [Y/N] ? : ", "", "y\r"},
    {"Loaders / CoDeR [Y/N] ? : ", "", "y\r"},
    {"ANSi Artist [Y/N] ? : ", "", "n\r"},
    {"VGA/GiF Artist [Y/N] ? : ", "", "n\r"},
    {"Scanning / Cracking (Pbx/Vmb) [Y/N] ? : ", "roles", "n\r"},
};
constexpr const char* kEndPicture = "notice";
constexpr const char* kEndText = "The name of the file is : ";

bool TakePicture(const TerminalRun& terminal, const PsfFont& font, const PictureRun& run,
                 const std::string& name, std::string* error) {
  return WritePalettePng(run.out_directory + "/" + name + ".png",
                         DrawScreen(terminal.Screen(), font), error);
}

// Every row that holds something, for an error message.
std::string ScreenDump(const TextScreen& screen) {
  std::string dump;
  for (int row = 1; row <= screen.rows; ++row) {
    std::string text = RowText(screen, row);
    text.erase(text.find_last_not_of(' ') + 1);
    if (!text.empty()) dump += std::to_string(row) + ": " + text + "\n";
  }
  return dump;
}

}  // namespace

std::vector<std::string> PictureNames() {
  std::vector<std::string> names;
  for (const Step& step : kSteps) {
    if (*step.picture != '\0') names.push_back(step.picture);
  }
  names.push_back(kEndPicture);
  return names;
}

bool MakePictures(const PictureRun& run, const PsfFont& font, std::string* error) {
  TerminalOptions options;
  options.program = run.program;
  options.directory = run.directory;
  // A fixed, small environment: the pictures must not depend on who makes them. No COLORTERM,
  // so colours arrive as the 16 indexed ones.
  options.environment = {"TERM=xterm-256color", "LC_ALL=C.UTF-8", "PATH=/usr/bin:/bin",
                         "HOME=" + run.directory};
  TerminalRun terminal;
  if (!terminal.Start(options)) {
    *error = terminal.error();
    return false;
  }
  for (const Step& step : kSteps) {
    if (!terminal.WaitForText(step.wait_for, kScreenWait)) {
      *error = std::string("the screen never showed \"") + step.wait_for + "\":\n" +
               ScreenDump(terminal.Screen());
      return false;
    }
    terminal.Settle(kQuiet, kLongestSettle);
    if (*step.picture != '\0') {
      if (!TakePicture(terminal, font, run, step.picture, error)) return false;
      if (run.last_picture == step.picture) return true;
    }
    if (!terminal.Type(step.keys, kScreenWait)) {
      *error = std::string("could not type the answer to \"") + step.wait_for + "\"";
      return false;
    }
  }
  int status = terminal.WaitForEnd(kEndWait);
  if (status != 0) {
    *error = "qorapp ended with status " + std::to_string(status);
    return false;
  }
  if (!terminal.WaitForText(kEndText, milliseconds(0))) {
    *error = std::string("the last screen does not show \"") + kEndText + "\":\n" +
             ScreenDump(terminal.Screen());
    return false;
  }
  return TakePicture(terminal, font, run, kEndPicture, error);
}

}  // namespace qor
