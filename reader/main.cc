// qorread: prints application files as UTF-8 text, JSON or CSV, and checks that they are whole.
#include "reader/reader.h"
#include "reader/reader_system_posix.h"

int main(int argc, char** argv) {
  return qor::RunReader(std::vector<std::string>(argv + 1, argv + argc), QOR_VERSION,
                        qor::PosixReaderSystem());
}
