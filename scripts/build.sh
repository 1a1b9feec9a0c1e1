#!/usr/bin/env bash
# Configures and builds in Release into build/; programs land in build/bin.
# With --tests, the tests and benchmarks are built too (they need the test layer of set-up).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DVARNEKO_TESTS=$tests >/dev/null
cmake --build "$here/build" -j "$(nproc)"
