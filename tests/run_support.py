"""What the real-program tests share: the files a scratch folder holds, and a run stopped by
Ctrl+C once it has got far enough."""

import os
import signal
import subprocess
import time


def folderContents(folder):
    """Every path under folder, relative to it, sorted."""
    found = []
    for parent, folders, files in os.walk(folder):
        for name in folders + files:
            found.append(os.path.relpath(os.path.join(parent, name), folder))
    return sorted(found)


def interruptWhenReady(command, ready, patience, **options):
    """Starts command, sends it SIGINT as soon as ready() answers true, and answers its status,
    stdout and stderr. Fails with AssertionError when it ends first or patience (seconds) runs
    out; the process never outlives the call."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True, **options)
    try:
        deadline = time.monotonic() + patience
        while not ready():
            if process.poll() is not None:
                raise AssertionError(f"ended early: {process.communicate()}")
            if time.monotonic() > deadline:
                raise AssertionError(f"not ready within {patience} s")
            time.sleep(0.02)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=patience)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return process.returncode, out, err
