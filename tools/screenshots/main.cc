// qor_pictures: runs qorapp with scripted answers and writes pictures of its screens.
//   qor_pictures --program PATH --font PSF_FILE --out DIRECTORY [--only NAME]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/screenshots/picture_script.h"

namespace qor {

namespace {

void Usage() {
  std::fprintf(
      stderr,
      "usage: qor_pictures --program QORAPP --font PSF_FILE --out DIRECTORY [--only NAME]\n"
      "NAME is one of:");
  for (const std::string& name : PictureNames()) std::fprintf(stderr, " %s", name.c_str());
  std::fprintf(stderr, "\n");
}

}  // namespace

}  // namespace qor

int main(int argc, char** argv) {
  using namespace qor;
  PictureRun run;
  std::string font_path;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (i + 1 >= argc) {
      Usage();
      return 2;
    }
    std::string value = argv[++i];
    if (option == "--program") {
      run.program = value;
    } else if (option == "--font") {
      font_path = value;
    } else if (option == "--out") {
      run.out_directory = value;
    } else if (option == "--only") {
      run.last_picture = value;
    } else {
      Usage();
      return 2;
    }
  }
  std::vector<std::string> names = PictureNames();
  if (run.program.empty() || font_path.empty() || run.out_directory.empty() ||
      (!run.last_picture.empty() &&
       std::find(names.begin(), names.end(), run.last_picture) == names.end())) {
    Usage();
    return 2;
  }
  // The program runs in a directory of its own: a relative name would not be found from there.
  run.program = std::filesystem::absolute(run.program).string();
  PsfFont font;
  std::string error;
  if (!LoadPsfFont(font_path, &font, &error)) {
    std::fprintf(stderr, "qor_pictures: %s\n", error.c_str());
    return 1;
  }
  // A fresh directory for the run, so that the application file lands nowhere else.
  run.directory = MakeTemporaryDirectory();
  if (run.directory.empty()) {
    std::fprintf(stderr, "qor_pictures: cannot make a temporary directory\n");
    return 1;
  }
  bool made = MakePictures(run, font, &error);
  RemoveDirectory(run.directory);
  if (!made) {
    std::fprintf(stderr, "qor_pictures: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
