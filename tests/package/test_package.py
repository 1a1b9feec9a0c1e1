#!/usr/bin/env python3
"""The Debian package, built from this build tree and used as a user would: its file list,
its declared dependencies, and the unpacked programs run from a temporary root (no build path
involved): donustur on a real PDF and varneko-server against one extraction request.

usage: test_package.py BUILD_DIR SOURCE_DIR VERSION
Prints TAP; exits 1 when a check fails."""
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid

build_dir, source_dir, version = sys.argv[1:4]
results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(("ok" if ok else "not ok") + f" {len(results)} - {name}")
    if not ok and detail:
        for line in str(detail).splitlines():
            print("# " + line)


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


tmp = tempfile.mkdtemp(prefix="varneko-package-")
deb_name = f"varneko_{version}_amd64.deb"
built = run(["cpack", "-G", "DEB", "-B", tmp, "--config", os.path.join(build_dir, "CPackConfig.cmake")],
            cwd=build_dir)
deb = os.path.join(tmp, deb_name)
check(f"cpack makes {deb_name}", built.returncode == 0 and os.path.exists(deb), built.stdout + built.stderr)
if not os.path.exists(deb):
    print(f"1..{len(results)}")
    sys.exit(1)

listing = run(["dpkg-deb", "-c", deb]).stdout
files = {line.split()[-1].lstrip(".") for line in listing.splitlines() if line.strip()}
want = ["/usr/bin/varneko", "/usr/bin/varneko-server", "/usr/bin/donustur", "/usr/bin/varneko-inspect",
        "/usr/lib/varneko/libvarneko_reader.so", "/usr/share/varneko/web/index.html",
        "/usr/share/varneko/icon.png", "/usr/share/applications/varneko.desktop",
        "/usr/share/icons/hicolor/256x256/apps/varneko.png"]
missing = [f for f in want if f not in files]
check("the package holds the programs, the library, the page, the icons and the menu entry",
      not missing, "missing: " + ", ".join(missing))
strays = [f for f in files if not f.endswith("/") and not f.startswith("/usr/")
          or "test" in os.path.basename(f) or "bench" in f]
check("nothing outside /usr, no test or benchmark programs", not strays, "\n".join(strays))

depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
declared = {d.strip().split(" ")[0] for d in depends.split(",")}
need = ["tesseract-ocr", "tesseract-ocr-tur", "tesseract-ocr-eng", "xdg-utils", "libc6",
        "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcpp-httplib0.11", "libpcre2-8-0"]
check("dependencies declared from the linked libraries and the helpers",
      all(n in declared for n in need) and not any(n.startswith("libvarneko") for n in declared),
      depends)

root = os.path.join(tmp, "root")
run(["dpkg-deb", "-x", deb, root])
bad_paths = []
for prog in ["varneko", "varneko-server", "donustur", "varneko-inspect"]:
    dyn = run(["readelf", "-d", os.path.join(root, "usr/bin", prog)]).stdout
    paths = [l for l in dyn.splitlines() if "RUNPATH" in l or "RPATH" in l]
    if len(paths) != 1 or "[$ORIGIN/../lib/varneko]" not in paths[0] or build_dir in dyn:
        bad_paths.append(f"{prog}: {paths}")
check("programs find their library next to them, never in the build tree", not bad_paths, "\n".join(bad_paths))

desktop = open(os.path.join(root, "usr/share/applications/varneko.desktop"), encoding="utf-8").read()
check("the menu entry starts /usr/bin/varneko", 'Exec="/usr/bin/varneko"' in desktop, desktop)

home = os.path.join(tmp, "home")
os.makedirs(home)
env = dict(os.environ, HOME=home)
pdf = os.path.join(source_dir, "tests/corpus/tabula/schools.pdf")
if not os.path.exists(pdf):
    check("test file present", False, f"missing {pdf}")
conv = run([os.path.join(root, "usr/bin/donustur"), pdf], env=env, cwd=tmp, timeout=120)
out_book = os.path.join(home, "Documents/Varneko/Excel ciktilar/schools.xlsx")
check("the unpacked donustur converts a real PDF into the user's Documents",
      conv.returncode == 0 and os.path.exists(out_book), conv.stdout + conv.stderr)

server = subprocess.Popen([os.path.join(root, "usr/bin/varneko-server")], env=env, cwd=tmp,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
try:
    first = server.stdout.readline()
    answer, status = None, None
    for _ in range(50):
        try:
            boundary = uuid.uuid4().hex
            data = open(pdf, "rb").read()
            body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"pdf\"; filename=\"schools.pdf\"\r\n"
                    f"Content-Type: application/pdf\r\n\r\n").encode() + data + f"\r\n--{boundary}--\r\n".encode()
            req = urllib.request.Request("http://127.0.0.1:8799/api/extract", data=body, method="POST",
                                         headers={"Content-Type": f"multipart/form-data; boundary={boundary}"})
            with urllib.request.urlopen(req, timeout=60) as r:
                status, answer = r.status, json.loads(r.read().decode("utf-8"))
            break
        except OSError:
            time.sleep(0.2)
    ok = status == 200 and answer and answer.get("filename") == "schools" and answer.get("sheets") \
        and answer["sheets"][0]["kind"] == "table"
    check("the unpacked varneko-server serves its page's extraction", bool(ok),
          f"start line: {first!r}\nstatus {status}: {json.dumps(answer)[:500] if answer else answer}")
    page = urllib.request.urlopen("http://127.0.0.1:8799/", timeout=10).read()
    check("and serves the packaged page", b"<title>Varneko</title>" in page)
finally:
    server.terminate()
    server.wait(10)

print(f"1..{len(results)}")
subprocess.run(["rm", "-rf", tmp])
sys.exit(0 if all(results) else 1)
