// What the form's fuzz targets share of their system: no clock, no file that can be created,
// and the run's end thrown back to the target. Each target brings its own terminal.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "form/system.h"

using namespace qor;

// Thrown by EndProcess, so that the target gets control back when the form ends a run.
struct RunEnded {};

struct FuzzFormSystem : FormSystem {
  int OpenTerminal() override { return 0; }
  bool TerminalHasTrueColour() override { return false; }
  void DiscardTerminalInput() override {}
  bool InterruptedFromOutside() override { return false; }
  int64_t NowNanoseconds() override { return 0; }
  bool SleepUntil(int64_t) override { return false; }
  int CreateFile(const std::string&) override { return -EACCES; }
  bool NameTaken(const std::string&) override { return false; }
  int WriteFile(int, const uint8_t*, int count) override { return count; }
  int CloseFile(int) override { return 0; }
  void EndProcess(int, std::string_view) override { throw RunEnded{}; }
};
