#!/usr/bin/env bash
# Takes the README's pictures anew: builds gx and the picture tool in BUILD_DIR
# (default build), runs gx over the demo tree with the sample ignore list, and writes
# docs/gx-pause.svg and docs/gx-summary.svg.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j 8 --target gx gx_screenshot
"$build/tools/screenshot/gx_screenshot" --gx "$build/gx" --demo tools/screenshot/demo \
  --list data/GXIGNORE.DAT --out docs
echo "wrote docs/gx-pause.svg and docs/gx-summary.svg"
