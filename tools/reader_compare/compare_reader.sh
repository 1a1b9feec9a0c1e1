#!/bin/sh
# The reader's output before and after a change that should not alter it (a move, a clean-up).
#   compare_reader.sh record BUILD RECORDS   write the drawn families' PDFs into RECORDS/pdf and
#                                            keep varneko-inspect's output over them and over
#                                            every PDF of tests/corpus in RECORDS/out
#   compare_reader.sh compare BUILD RECORDS  run the inspect tool of BUILD over the same PDFs,
#                                            and over the families written again by BUILD's
#                                            generator, and print every file whose output
#                                            differs; exit 1 when any does
# BUILD is a build folder with the tests on (it holds bin/varneko-inspect and
# tools-bin/write-fixture-pdfs). SEEDS in the environment sets how many seeds (30).
set -eu

mode=${1:-}; build=${2:-}; records=${3:-}
if [ -z "$mode" ] || [ -z "$build" ] || [ -z "$records" ]; then
    sed -n '2,11p' "$0" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../tests/corpus"
inspect="$build/bin/varneko-inspect"
writer="$build/tools-bin/write-fixture-pdfs"
seeds=${SEEDS:-30}

# inspect_all PDFDIR OUTDIR: one output file per PDF of PDFDIR (names kept flat), the reader's
# error message in place of the output where it refuses the file.
inspect_all() {
    mkdir -p "$2"
    find "$1" -name '*.pdf' | sort | while read -r pdf; do
        name=$(printf '%s' "${pdf#"$1"/}" | tr '/' '_')
        "$inspect" "$pdf" >"$2/$name.json" 2>"$2/$name.err" || echo "exit $?" >>"$2/$name.err"
    done
}

# differ EXPECTED ACTUAL: prints the files that are not the same; status 1 when any.
differ() {
    if diff -r -q "$1" "$2" >/dev/null; then return 0; fi
    diff -r -q "$1" "$2" || true
    return 1
}

case "$mode" in
record)
    rm -rf "$records/pdf" "$records/out"
    mkdir -p "$records/pdf/families" "$records/pdf/corpus"
    "$writer" "$records/pdf/families" "$seeds"
    (cd "$corpus" && find . -name '*.pdf' | while read -r f; do
        mkdir -p "$records/pdf/corpus/$(dirname "$f")"; cp "$f" "$records/pdf/corpus/$f"; done)
    inspect_all "$records/pdf" "$records/out"
    echo "recorded $(find "$records/out" -name '*.json' | wc -l) files in $records/out"
    ;;
compare)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    inspect_all "$records/pdf" "$work/out"
    echo "same PDFs: $(find "$work/out" -name '*.json' | wc -l) files"
    differ "$records/out" "$work/out" || status=1
    # The families as the generator of this build writes them: a change to the fixtures shows
    # here too.
    mkdir -p "$work/fresh/families"
    "$writer" "$work/fresh/families" "$seeds"
    inspect_all "$work/fresh" "$work/fresh-out"
    mkdir -p "$work/recorded-families"
    cp "$records"/out/families_* "$work/recorded-families/"
    echo "families written again: $(find "$work/fresh-out" -name '*.json' | wc -l) files"
    differ "$work/recorded-families" "$work/fresh-out" || status=1
    [ "$status" = 0 ] && echo "identical"
    exit "$status"
    ;;
*)
    sed -n '2,11p' "$0" >&2
    exit 2
    ;;
esac
