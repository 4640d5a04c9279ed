// The scripted run of qorapp that the pictures are taken from: the answers a made-up applicant
// types, and the screens taken on the way.
#pragma once

#include <string>
#include <vector>

#include "tools/screenshots/psf_font.h"

namespace qor {

struct PictureRun {
  std::string program;    // qorapp
  std::string directory;  // where it runs (the application file lands here)
  std::string out_directory;
  std::string last_picture;  // stop after this picture; empty: go through to the end
};

// The names of the pictures, in the order of the run (each written as NAME.png).
std::vector<std::string> PictureNames();

// Runs the dialogue and writes the pictures; false, with the reason in *error, at the first
// thing that goes wrong (a screen that does not come, a file that cannot be written).
bool MakePictures(const PictureRun& run, const PsfFont& font, std::string* error);

}  // namespace qor
