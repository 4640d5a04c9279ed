// --help and --version of qorrun and qorcmd, each understood only as the one argument, so that
// every other command line keeps its old meaning.
#pragma once

namespace qor {

// When argv holds exactly one argument and it is "--help" or "--version": writes `help`, or the
// version line of `program`, to standard output, sets *status to 0 (1 when standard output did
// not take all of it) and returns true. Otherwise does nothing and returns false.
bool AnswerHelpOrVersion(int argc, char** argv, const char* program, const char* help, int* status);

}  // namespace qor
