#!/usr/bin/env bash
# The concurrent-read burst under ThreadSanitizer: bursts of simultaneous "/api/read" requests
# (the corpus PDFs and a scan made from one), with progress polling, a cancel and previews,
# against varneko-server built with -fsanitize=thread (its reader children too):
#   scripts/tsan-burst.sh [ROUNDS] [READS PER BURST]
# Builds into build-tsan/ and serves on 127.0.0.1:8799, so run it where that port is free
# (for example inside `unshare -n`). Reports land in build-tsan/run/tsan.*; the script stops
# at the first one, or when the service dies, and exits 1 then.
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
XDG_RUNTIME_DIR="$run/xdg" TSAN_OPTIONS="log_path=$run/tsan second_deadlock_stack=1" \
  "$here/build-tsan/bin/varneko-server" >/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
python3 - "$here/tests/corpus" "$rounds" "$burst" "$server" "$run" <<'PY'
import glob, http.client, json, os, sys, threading, time, uuid

corpus, rounds, burst, server, run = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
pdfs = sorted(glob.glob(os.path.join(corpus, "**", "*.pdf"), recursive=True))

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
        statuses[status] = statuses.get(status, 0) + 1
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
print("clean")
PY
