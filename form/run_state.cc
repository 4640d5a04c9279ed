// The state of a run: its definitions and its reset.
#include "form/run_state.h"

#include <cstring>

#include "form/key_path.h"

QOR_KEY_STATE_START Screen ConsoleScreen;
// Defined after the screen, which the toolchain then places above it: the system pointer, read
// by every key, stays on the page of the rest of a key's state rather than beyond the screen's
// held output bytes, on a page of its own.
FormSystem* System = nullptr;
std::vector<uint8_t> InputQueue;
size_t InputHead = 0;
bool KeysAreCp437 = false;
std::vector<size_t> InputReadStarts;
size_t TypedAheadLeft = 0;
LineBufferState LineBuffer;
int Length = 0;
int Extent = 0;
bool Masked = false;
uint8_t ApplyFlag = 0;
std::string Alias;
std::string CallerAlias;
ApplicationFile AppFile;
CallerTimeState CallerTime;
bool Ending = false;

void ResetRunState(FormSystem* system) {
  System = system;
  ConsoleScreen = Screen{};
  ConsoleScreen.cells.assign(size_t(ConsoleScreen.columns) * ConsoleScreen.rows, Cell{});
  InputQueue.clear();
  InputHead = 0;
  KeysAreCp437 = false;
  InputReadStarts.clear();
  TypedAheadLeft = 0;
  std::memset(&LineBuffer, 0, sizeof LineBuffer);
  Length = 0;
  Extent = 0;
  Masked = false;
  ApplyFlag = 0;
  Alias.clear();
  CallerAlias.clear();
  AppFile = ApplicationFile{};
  CallerTime = CallerTimeState{};
  Ending = false;
}
