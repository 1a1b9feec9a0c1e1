#!/usr/bin/env bash
# The concurrent-read burst under ThreadSanitizer: bursts of simultaneous "/api/read" requests
# (the corpus PDFs and a scan made from one), with progress polling, a cancel and previews,
# against varneko-server built with -fsanitize=thread (its reader children too):
#   scripts/tsan-burst.sh [ROUNDS] [READS PER BURST]
# Builds into build-tsan/ and serves on 127.0.0.1:8799, so run it where that port is free
# (for example inside `unshare -n`). Reports land in build-tsan/run/tsan.*; the script stops
# at the first one, or when the service dies, and exits 1 then. The reports that
# scripts/tsan-suppressions.txt names are false ones, each with its reason there;
# TSAN_SUPPRESS=0 shows them. The scan needs mutool (scripts/setup.sh --tests).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-20}
burst=${2:-18}
cmake -S "$here" -B "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEKO_TSAN=ON \
      -DVARNEKO_TESTS=OFF >/dev/null
cmake --build "$here/build-tsan" -j "$(nproc)" --target varneko-server
run="$here/build-tsan/run"
rm -rf "$run"
mkdir -p "$run/xdg"
chmod 700 "$run/xdg"
cd "$run"
# A scan of a corpus page, two pages of one image each, so that the burst reads with OCR too.
mutool draw -q -r 150 -c gray -o scan.png "$here/tests/corpus/tabula/schools.pdf" 1
python3 - <<'PY'
import struct
with open("scan.png", "rb") as f:
    w, h = struct.unpack(">II", f.read(24)[16:24])
W, H = w * 72 / 150, h * 72 / 150
with open("scan-page.txt", "w") as f:
    f.write(f"%%MediaBox 0 0 {W:.2f} {H:.2f}\n%%Image Im0 scan.png\nq {W:.2f} 0 0 {H:.2f} 0 0 cm /Im0 Do Q\n")
PY
mutool create -o scan.pdf scan-page.txt scan-page.txt
suppressions=""
[ "${TSAN_SUPPRESS:-1}" = 0 ] || suppressions="suppressions=$here/scripts/tsan-suppressions.txt"
XDG_RUNTIME_DIR="$run/xdg" TSAN_OPTIONS="log_path=$run/tsan second_deadlock_stack=1 $suppressions" \
  "$here/build-tsan/bin/varneko-server" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
python3 - "$here/tests/corpus" "$rounds" "$burst" "$server" "$run" <<'PY'
import glob, http.client, json, os, sys, threading, time, uuid

corpus, rounds, burst, server, run = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
pdfs = sorted(glob.glob(os.path.join(corpus, "**", "*.pdf"), recursive=True))
# Every sixth read is the scan: OCR runs beside the digital reads.
pdfs = [p for i, p in enumerate(pdfs) for p in ([p, os.path.join(run, "scan.pdf")] if i % 5 == 4 else [p])]

def request(method, path, body=None, headers=None, timeout=600):
    c = http.client.HTTPConnection("127.0.0.1", 8799, timeout=timeout)
    try:
        c.request(method, path, body=body, headers=headers or {})
        r = c.getresponse()
        return r.status, r.read()
    finally:
        c.close()

def form(path):
    b = "varnekoburst" + uuid.uuid4().hex
    with open(path, "rb") as f:
        data = f.read()
    body = (f"--{b}\r\nContent-Disposition: form-data; name=\"pdf\"; filename=\"{os.path.basename(path)}\"\r\n"
            "Content-Type: application/pdf\r\n\r\n").encode() + data + f"\r\n--{b}--\r\n".encode()
    return body, {"Content-Type": f"multipart/form-data; boundary={b}"}

def alive():
    try:
        os.kill(server, 0)
        return True
    except OSError:
        return False

for _ in range(100):
    try:
        request("GET", "/api/version", timeout=2)
        break
    except OSError:
        time.sleep(0.2)

statuses = {}
def read(job, path):
    body, headers = form(path)
    try:
        status, answer = request("POST", "/api/read?job=" + job, body, headers)
        try:
            why = json.loads(answer).get("error", "")[:40] if status != 200 else ""
        except ValueError:
            why = answer[:40].decode(errors="replace")
        key = f"{status} {why}".strip()
        statuses[key] = statuses.get(key, 0) + 1
        if status == 200:
            token = json.loads(answer).get("preview", "")
            request("GET", f"/api/page?token={token}&page=1")
    except OSError as e:
        statuses[type(e).__name__] = statuses.get(type(e).__name__, 0) + 1

for r in range(rounds):
    jobs = [f"r{r}-j{i}" for i in range(burst)]
    threads = [threading.Thread(target=read, args=(j, pdfs[i % len(pdfs)])) for i, j in enumerate(jobs)]
    for t in threads:
        t.start()
    time.sleep(0.3)
    request("POST", "/api/cancel?job=" + jobs[len(jobs) // 2])
    while any(t.is_alive() for t in threads):
        for j in jobs[:4]:
            try:
                request("GET", "/api/progress?job=" + j, timeout=10)
            except OSError:
                pass
        time.sleep(0.1)
    reports = glob.glob(os.path.join(run, "tsan.*"))
    print(f"round {r + 1}: {statuses}, reports: {len(reports)}", flush=True)
    if reports or not alive():
        print("the service died" if not alive() else "ThreadSanitizer reported: " + ", ".join(reports))
        sys.exit(1)
print(f"clean: {rounds} bursts of {burst} reads, no ThreadSanitizer report from the service "
      "or its reader children" + (" (false reports suppressed as scripts/tsan-suppressions.txt says)"
                                  if os.environ.get("TSAN_SUPPRESS", "1") != "0" else ""))
PY
