#!/usr/bin/env bash
# Mutation fuzzing of the reader under AddressSanitizer and UndefinedBehaviorSanitizer:
#   scripts/fuzz-reader.sh [ROUNDS] [SEED]
# Builds into build-fuzz/, runs in build-fuzz/run/; a crash leaves its input there as
# fuzz-current.pdf, slow inputs land in fuzz-slow/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$here" -B "$here/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEKO_SANITIZE=ON \
      -DVARNEKO_TESTS=OFF >/dev/null
cmake --build "$here/build-fuzz" -j "$(nproc)" --target fuzz_reader
mkdir -p "$here/build-fuzz/run"
cd "$here/build-fuzz/run"
ASAN_OPTIONS=detect_leaks=0 "$here/build-fuzz/bin/fuzz_reader" "$here/tests/corpus" "${1:-2000}" "${2:-1}"
