// qorcmd: carries out one "/C" command and ends.
#include "launcher/interpreter/command_interpreter.h"

int main(int argc, char** argv) {
  return RunInterpreter(argc, argv);
}
