#!/bin/sh
# Refuses the Turkish attempt, then behaves like the real program.
echo "$*" >> "$VARNEKO_TESS_LOG"
case " $* " in *" tur+eng "*) exit 1 ;; esac
exec /usr/bin/tesseract "$@"
