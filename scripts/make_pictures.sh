#!/usr/bin/env bash
# Makes the README's pictures again: builds qorapp and qor_pictures, runs the form with scripted
# answers on a pseudo-terminal and writes each chosen screen to doc/pictures/NAME.png.
# Needs libvterm, libpng and the console font that scripts/test.sh installs.
#   scripts/make_pictures.sh [BUILD_DIRECTORY]    (default build/pictures)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/pictures}
font=/usr/share/consolefonts/default8x16.psf.gz
if [ ! -f "$font" ]; then
  echo "The font $font is missing: run scripts/test.sh once (it installs console-data)." >&2
  exit 1
fi

cmake -S . -B "$build_dir" -DQOR_SCREENSHOTS=ON -DQOR_PICTURE_FONT="$font" >/dev/null
cmake --build "$build_dir" -j 4 --target qorapp qor_pictures
mkdir -p doc/pictures
"$build_dir/tools/screenshots/qor_pictures" --program "$build_dir/form/qorapp" --font "$font" \
  --out doc/pictures
ls -l doc/pictures/*.png
