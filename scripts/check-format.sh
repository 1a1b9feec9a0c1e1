#!/usr/bin/env bash
# Fails when a C++ source of the project differs from .clang-format's layout; prints the files.
# With --fix, formats them in place instead.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' \
                                     'tools/*.cpp' 'tools/*.hpp' 'bench/*.cpp' 'bench/*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
bad=()
for f in "${sources[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Biçimi .clang-format'a uymayan dosyalar (scripts/check-format.sh --fix düzeltir):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "Biçim denetimi: ${#sources[@]} dosya uygun."
