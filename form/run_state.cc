// The state of a run: its definitions and its reset.
#include "form/run_state.h"

namespace qor {

RunState Form;
uint8_t ApplyFlag = 0;
std::string Alias;
ApplicationFile AppFile;

void ResetRunState(FormSystem& system) {
  Form = RunState{};
  Form.system = &system;
  Form.screen.cells.assign(size_t(Form.screen.columns) * Form.screen.rows, Cell{});
  ApplyFlag = 0;
  Alias.clear();
  AppFile = ApplicationFile{};
}

}  // namespace qor
