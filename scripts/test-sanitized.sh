#!/usr/bin/env bash
# The C++ tests again under AddressSanitizer and UndefinedBehaviorSanitizer (Debug build in
# build-asan/). Slower than the regular suite; run it before changing the engine or service.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVARNEKO_SANITIZE=ON >/dev/null
cmake --build "$here/build-asan" -j "$(nproc)"
cd "$here/build-asan"
ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j 2 -E '^(web_page|window_mode|packaged)' "$@"
