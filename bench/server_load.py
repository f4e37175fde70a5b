#!/usr/bin/env python3
"""The leaderboard under load: RUNS real runs (flights with flaps and a
crash, each different) sent AT_ONCE at a time to a server on SQLite, killed
with SIGKILL when half of them have been answered and started again on the
same file; the senders retry what the kill cut off (and what a 503 or 429
turned away, after its Retry-After). Every run must end up stored, and no run
answered 201 may be missing after the restart. Prints the throughput and the
latency of the answered submissions (median, p99).

    bench/server_load.py SERVER [RUNS] [AT_ONCE] [DB]
"""
import base64
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request
import zlib


def run_data(n):
    # Flap every 35 frames (n % 40) + 1 times, fall and crash; a different
    # tail of frames makes every run its own.
    text = "A\n" + "B\n- *34\n" * (n % 40 + 1) + "- *%d\n" % (400 + n)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = packer.compress(text.encode()) + packer.flush()
    return base64.urlsafe_b64encode(packed).decode().rstrip("=")


class Server:
    def __init__(self, program, site, db):
        self.process = subprocess.Popen(
            [program, "--site", site, "--db", db, "--listen", "127.0.0.1:0",
             "--rate", "1000000", "--burst", "1000000"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline().strip()
        if not line.startswith("listening on "):
            sys.exit("the server did not start: %r" % line)
        self.url = line[len("listening on "):]

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        return self.process.wait()


def check_seconds(program, frames, tries=5):
    """The best wall time of the worker checking a run of that many frames:
    a flight with a flap every 35 frames, a restart by Y after each crash."""
    worker = os.path.join(os.path.dirname(program), "glimby-pixel-verify")
    text = "A\n" + "B\n- *34\n" * (frames // 35)
    packer = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = base64.urlsafe_b64encode(packer.compress(text.encode()) + packer.flush()).rstrip(b"=")
    best = None
    for _ in range(tries):
        started = time.monotonic()
        subprocess.run(["taskset", "-c", "0", worker, "512", "60"], input=data, stdout=subprocess.DEVNULL, check=True)
        took = time.monotonic() - started
        best = took if best is None else min(best, took)
    return best


def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    at_once = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    work = tempfile.mkdtemp()
    site = os.path.join(work, "site")
    os.mkdir(site)
    db = sys.argv[4] if len(sys.argv) > 4 else os.path.join(work, "scores.sqlite")

    lock = threading.Lock()
    server = [Server(program, site, db)]
    answered = {}   # run number -> id, answered 201 or 200
    latencies = []  # seconds, of the answers
    pending = list(range(runs))
    restarted = threading.Event()
    killed = threading.Event()

    def sender():
        while True:
            with lock:
                if not pending:
                    return
                n = pending.pop()
                url = server[0].url
            body = json.dumps({"run": run_data(n), "name": "load %d" % (n % 100)}).encode()
            request = urllib.request.Request(url + "api/runs", body, {"Content-Type": "application/json"})
            started = time.monotonic()
            try:
                with urllib.request.urlopen(request, timeout=600) as answer:
                    reply = json.load(answer)
                with lock:
                    answered[n] = reply["id"]
                    latencies.append(time.monotonic() - started)
                    if len(answered) >= runs // 2 and not killed.is_set():
                        killed.set()
                continue
            except urllib.error.HTTPError as error:
                if error.code not in (429, 503):
                    sys.exit("run %d refused with %d: %s" % (n, error.code, error.read()))
                time.sleep(int(error.headers.get("Retry-After", "1")))
            except (urllib.error.URLError, ConnectionError, OSError):
                restarted.wait()
            with lock:
                pending.append(n)

    started = time.monotonic()
    threads = [threading.Thread(target=sender) for _ in range(at_once)]
    for thread in threads:
        thread.start()
    killed.wait()
    with lock:
        before_kill = dict(answered)
        server[0].kill()
        server[0] = Server(program, site, db)
    restarted.set()
    for thread in threads:
        thread.join()
    elapsed = time.monotonic() - started

    missing = []
    for n, run_id in before_kill.items():
        try:
            urllib.request.urlopen(server[0].url + "api/runs/" + run_id, timeout=60).read()
        except urllib.error.HTTPError:
            missing.append(n)
    status = server[0].stop()
    latencies.sort()
    print("server load: %d runs, %d at a time, killed with SIGKILL after %d answers and restarted"
          % (runs, at_once, len(before_kill)))
    print("  stored %d of %d, %d answered before the kill missing after it, exit status %d on SIGTERM"
          % (len(answered), runs, len(missing), status))
    print("  %.0f runs a second; latency median %.1f ms, p99 %.1f ms"
          % (len(latencies) / elapsed, 1000 * latencies[len(latencies) // 2],
             1000 * latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]))
    for label, frames in (("one minute", 3590), ("one hour", 215398)):
        print("  a run of %s (%d frames) checked in %.1f ms on one core, the worker's start included"
              % (label, frames, 1000 * check_seconds(program, frames)))
    return 0 if len(answered) == runs and not missing and status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
