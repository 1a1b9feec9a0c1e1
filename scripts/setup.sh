#!/usr/bin/env bash
# Installs what is missing, in layers: what building and running the app needs (always),
# what making the Debian package needs (--package), and what the tests need on top of both
# (--tests). Idempotent, and silent when everything is already installed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
layer=${1:-}

app=(
  cmake g++ make pkg-config python3
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev
  libharfbuzz-dev libjpeg-dev zlib1g-dev libfreetype-dev libpng-dev libbrotli-dev libssl-dev
  libxlsxwriter-dev libcpp-httplib-dev nlohmann-json3-dev libpcre2-dev
  tesseract-ocr tesseract-ocr-tur tesseract-ocr-eng
  libgtk-3-dev libwebkit2gtk-4.1-dev xdg-utils ca-certificates
)
package=(dpkg-dev file)
tests=(
  libgtest-dev googletest mupdf-tools
  python3-openpyxl fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-crosextra-carlito
  xvfb xdotool x11-utils imagemagick
  chromium wkhtmltopdf clang-format
)

wanted=("${app[@]}")
case "$layer" in
  --package) wanted+=("${package[@]}") ;;
  --tests) wanted+=("${package[@]}" "${tests[@]}") ;;
  "") ;;
  *) echo "Kullanım: scripts/setup.sh [--package|--tests]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere than Debian (with its own npm): only the commands matter.
if [ "$layer" = "--tests" ]; then
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Kuruluyor: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Browser tests drive Debian's chromium through playwright-core (never a downloaded browser).
if [ "$layer" = "--tests" ] && [ ! -d "$here/tests/web/node_modules/playwright-core" ]; then
  (cd "$here/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
