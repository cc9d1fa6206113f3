"""Passes ctest's output through and, whenever it has been silent for a while, says which tests
are still running and for how long, so that a long test never looks like a hang.

Usage: ctest ... | python3 scripts/lib/test_progress.py [QUIET_SECONDS]
"""
import re
import sys
import threading
import time

STARTED = re.compile(r"^\s*Start\s+(\d+): (\S+)")
ENDED = re.compile(r"^\s*\d+/\d+ Test\s+#(\d+): ")


def main():
    quiet = float(sys.argv[1]) if len(sys.argv) > 1 else 30.0
    running = {}  # test number -> (name, when it started)
    lock = threading.Lock()
    last = [time.monotonic()]
    done = threading.Event()

    def watch():
        while not done.wait(5):
            with lock:
                now = time.monotonic()
                if now - last[0] < quiet or not running:
                    continue
                names = sorted(running.values(), key=lambda entry: entry[1])
                shown = ", ".join(f"{name} ({now - since:.0f} s)" for name, since in names[:4])
                more = f" and {len(names) - 4} more" if len(names) > 4 else ""
                print(f"test: still running: {shown}{more}", flush=True)
                last[0] = now

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    for line in sys.stdin:
        with lock:
            sys.stdout.write(line)
            sys.stdout.flush()
            last[0] = time.monotonic()
            if started := STARTED.match(line):
                running[started.group(1)] = (started.group(2), last[0])
            elif ended := ENDED.match(line):
                running.pop(ended.group(1), None)
    done.set()


if __name__ == "__main__":
    main()
