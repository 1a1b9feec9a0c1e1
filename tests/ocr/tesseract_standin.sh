#!/bin/sh
# Refuses the Turkish attempt, then behaves like the real program; with VARNEKO_TESS_FAIL set,
# refuses every attempt as the program does when it cannot load its data.
echo "$*" >> "$VARNEKO_TESS_LOG"
if [ -n "$VARNEKO_TESS_FAIL" ]; then
  echo "Failed loading language 'eng'" >&2
  echo "Could not initialize tesseract." >&2
  exit 1
fi
case " $* " in *" tur+eng "*) exit 1 ;; esac
exec /usr/bin/tesseract "$@"
