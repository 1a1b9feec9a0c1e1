#!/usr/bin/env python3
"""Puts the page together: the HTML shell, the style sheet and the script modules (in the
order given) become one self-contained index.html whose Content-Security-Policy admits its
one inline style and one inline script by their SHA-256 hashes.

usage: build_page.py OUT SHELL CSS JS...
"""
import base64
import hashlib
import os
import sys


def csp_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def build(shell, css, modules):
    # Every module shares one strict scope, as the single script always did.
    script = "(() => {\n'use strict';\n\n" + "".join(modules) + "})();"
    policy = "; ".join([
        "default-src 'none'",
        "script-src " + csp_hash("\n" + script + "\n"),
        "style-src " + csp_hash("\n" + css),
        "connect-src 'self'",
        "img-src data: blob:",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    for marker in ("@CSP@", "@STYLE@\n", "@SCRIPT@"):
        if shell.count(marker) != 1:
            sys.exit(f"build_page: the shell must hold {marker.strip()} exactly once")
    # The style sheet ends with its own line feed, so its marker takes the shell's one.
    return shell.replace("@CSP@", policy).replace("@STYLE@\n", css).replace("@SCRIPT@", script)


def main(argv):
    if len(argv) < 4:
        sys.exit(__doc__)
    out, shell, css, *js = argv[1:]
    page = build(read(shell), read(css), [read(p) for p in js])
    for marker in ("</script", "</style"):
        if page.count(marker) != 1:
            sys.exit(f"build_page: a module holds {marker}, which would end the inline block early")
    os.makedirs(os.path.dirname(out) or ".", exist_ok=True)
    old = read(out) if os.path.exists(out) else None
    if old != page:
        tmp = out + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(page)
        os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
