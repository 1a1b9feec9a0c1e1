#!/usr/bin/env bash
# One command for every test: install what is missing, build, run the whole suite.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --tests
"$here/scripts/build.sh" --tests
cd "$here/build"
ctest --output-on-failure -j 2 "$@"
