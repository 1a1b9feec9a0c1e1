#!/usr/bin/env bash
# One command for a newcomer: install what is missing, build, start the app.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh"
exec "$here/build/bin/varneko" "$@"
