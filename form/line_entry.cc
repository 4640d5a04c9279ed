// Line entry with the keys of the PC: characters, erase, erase all, recall, Enter.
#include "form/line_entry.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "form/console.h"
#include "form/keyboard.h"
#include "form/run_state.h"
#include "form/screen.h"

namespace qor {

namespace {

enum : int {
  kCtrlA = 1,
  kCtrlD = 4,
  kCtrlF = 6,
  kBackspace = 8,
  kEnter = 13,
  kCtrlS = 19,
  kEsc = 27,
};

void DrawAdded(uint8_t character) {
  ScreenWrite(Form.line.masked ? uint8_t('*') : character);
}

// One character off the end: step left, blank, step left, as the PC did.
void EraseLast() {
  --Form.line.length;
  ScreenWrite(8);
  ScreenWrite(' ');
  ScreenWrite(8);
}

bool CanRecall() {
  return Form.line.length < Form.line.extent && Form.line.length < kMaxLineLength &&
         Form.line.buffer.bytes[Form.line.length] >= 32;
}

void Recall() {
  DrawAdded(Form.line.buffer.bytes[Form.line.length]);
  ++Form.line.length;
}

// Handles one key; true once Enter ended the line. The echo goes out with the next hand-over,
// before the read of the next key.
bool HandleKey(int key) {
  if (key >= 32) {
    if (Form.line.length >= kMaxLineLength) return false;
    Form.line.buffer.bytes[Form.line.length] = uint8_t(key);
    DrawAdded(uint8_t(key));
    ++Form.line.length;
    Form.line.extent = std::max(Form.line.extent, Form.line.length);
  } else {
    switch (key) {
      case kBackspace:
      case kCtrlS:
        if (Form.line.length > 0) EraseLast();
        break;
      case kEsc:
      case kCtrlA:
        while (Form.line.length > 0) EraseLast();
        break;
      case kCtrlD:
        if (CanRecall()) Recall();
        break;
      case kCtrlF:
        while (CanRecall()) Recall();
        break;
      case kEnter:
        ScreenWrite('\r');
        ScreenWrite('\n');
        Form.line.buffer.bytes[Form.line.length] = '\r';
        Form.line.buffer.bytes[Form.line.length + 1] = '\n';
        Form.line.buffer.end = Form.line.length + 2;
        Form.line.buffer.read_position = 0;
        Form.line.buffer.recall_extent = Form.line.length + 2;
        WatchAfterEcho();
        return true;
      default:  // Ctrl-Z, Tab, Ctrl-C and the other controls; keys without a character
        return false;
    }
  }
  WatchAfterEcho();
  return false;
}

// Empties the buffer: nothing to take, nothing to recall.
void ResetLineBuffer() {
  std::memset(&Form.line.buffer, 0, sizeof Form.line.buffer);
}

// Characters to type in for the user on the next line entered, as if they were keys.
std::string_view TypedIn;

// Reads keys until Enter, echoing in the current colour (asterisks when masked).
void EnterLine(bool masked) {
  Form.line.length = 0;
  Form.line.extent = Form.line.buffer.recall_extent;
  Form.line.masked = masked;
  for (unsigned char character : TypedIn) HandleKey(character);
  TypedIn = {};
  while (!HandleKey(ReadKey())) {
  }
}

// The next byte of the buffer, entering a line first when every byte has been taken.
uint8_t TakeCharacter(bool masked) {
  if (Form.line.buffer.read_position >= Form.line.buffer.end) EnterLine(masked);
  return Form.line.buffer.bytes[Form.line.buffer.read_position++];
}

// Takes characters up to and including the CR, and the LF behind it.
void SkipToLineEnd(bool masked) {
  while (TakeCharacter(masked) != '\r') {
  }
  if (Form.line.buffer.read_position < Form.line.buffer.end &&
      Form.line.buffer.bytes[Form.line.buffer.read_position] == '\n') {
    ++Form.line.buffer.read_position;
  }
}

std::string ReadAnswerLine(int max, bool masked) {
  std::string answer;
  while (int(answer.size()) < max) {
    if (Form.line.buffer.read_position >= Form.line.buffer.end) EnterLine(masked);
    if (Form.line.buffer.bytes[Form.line.buffer.read_position] == '\r') break;
    answer += char(Form.line.buffer.bytes[Form.line.buffer.read_position++]);
  }
  SkipToLineEnd(masked);
  return answer;
}

}  // namespace

uint8_t ReadYesNo() {
  uint8_t answer = TakeCharacter(false);
  SkipToLineEnd(false);
  return answer >= 'a' && answer <= 'z' ? answer - 'a' + 'A' : answer;
}

std::string ReadAnswer(int max) {
  return ReadAnswerLine(max, false);
}

std::string ReadAnswerTypedIn(int max, std::string_view typed_in) {
  TypedIn = typed_in.substr(0, size_t(std::min(max, kMaxLineLength)));
  // Only characters: a control in it would act as an editing key, or as Enter.
  for (unsigned char character : TypedIn) {
    if (character < 32) TypedIn = {};
  }
  return ReadAnswerLine(max, false);
}

std::string ReadMaskedAnswer(int max) {
  std::string answer = ReadAnswerLine(max, true);
  // The secret leaves the buffer, so that no later line can bring it back.
  ResetLineBuffer();
  return answer;
}

}  // namespace qor
