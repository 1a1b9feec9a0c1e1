#!/usr/bin/env bash
# Builds the Debian package build/varneko_<version>_amd64.deb from a Release build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" --package
"$here/scripts/build.sh"
cd "$here/build"
cpack -G DEB -B "$here/build" >/dev/null
ls "$here"/build/varneko_*_amd64.deb
