"""The module as a notebook's user meets it, in real Jupyter kernels: examples/tour.ipynb
executed by nbconvert on a shorter run (into a scratch folder, so no output reaches the
tree); and, through jupyter_client, the kernel's interrupt of a long advance() and the same run
going on, the cell that opens a run run again, a run that only Out[] keeps, and a new run in a
restarted kernel that reaches the interrupted run's field. Each kernel holds the medium."""
import json
import os
import subprocess

import jupyter_client
import nbformat
import pytest

from conftest import PYTHON_DIR

TOUR = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "tour.ipynb")
PATIENCE = 900  # seconds: a bound on a failure, never a wait for a state


def kernelEnvironment(**extra):
    environment = dict(os.environ, PYTHONPATH=os.path.realpath(PYTHON_DIR or "."),
                       PYDEVD_DISABLE_FILE_VALIDATION="1", **extra)
    return environment


def testTourExecutesInAKernel(tmp_path):
    # Debian's jupyter, whatever comes first on PATH, as the module is built for its python3.
    done = subprocess.run(["/usr/bin/jupyter", "nbconvert", "--to", "notebook", "--execute",
                           f"--ExecutePreprocessor.timeout={PATIENCE}", "--output-dir",
                           str(tmp_path), TOUR],
                          env=kernelEnvironment(WAVE_TOUR_LAST="600"), capture_output=True,
                          text=True, timeout=2 * PATIENCE)
    assert done.returncode == 0, done.stderr[-3000:]
    executed = nbformat.read(tmp_path / "tour.ipynb", as_version=4)
    outputs = [output for cell in executed.cells if cell.cell_type == "code"
               for output in cell.outputs]
    assert not [output for output in outputs if output.output_type == "error"]
    figures = [output for output in outputs if "image/png" in output.get("data", {})]
    assert len(figures) == 5
    printed = "".join(output.text for output in outputs if output.output_type == "stream")
    assert "frames 578-600 retrace frames 553-575 within" in printed, printed
    assert "<wave_medium.Run at frame 600>" in [
        output.data["text/plain"] for output in outputs if output.output_type == "execute_result"]
    # The tree's notebook stays without outputs: the run's went to the scratch folder.
    source = nbformat.read(TOUR, as_version=4)
    assert all(not cell.get("outputs") for cell in source.cells)


class Kernel:
    """A kernel of Debian's python3 and a client of it."""

    def __init__(self):
        self.manager = jupyter_client.KernelManager(kernel_name="python3")
        self.manager.start_kernel(env=kernelEnvironment())
        self.client = self.manager.client()
        self.client.start_channels()
        self.client.wait_for_ready(timeout=PATIENCE)

    def run(self, code, onStream=None):
        """Executes code; returns (reply content, stdout and stderr text, results' text/plain).
        An error does not abort the requests that follow it (stop_on_error), which the kernel
        would otherwise do to those that come in the moment after, as a user's next cell may."""
        asked = self.client.execute(code, stop_on_error=False)
        streams, results = [], []
        while True:
            message = self.client.get_iopub_msg(timeout=PATIENCE)
            if message["parent_header"].get("msg_id") != asked:
                continue
            kind, content = message["msg_type"], message["content"]
            if kind == "stream":
                streams.append(content["text"])
                if onStream is not None:
                    onStream(content["text"])
            elif kind in ("execute_result", "display_data"):
                results.append(content["data"].get("text/plain", ""))
            elif kind == "status" and content["execution_state"] == "idle":
                break
        while True:
            reply = self.client.get_shell_msg(timeout=PATIENCE)
            if reply["parent_header"].get("msg_id") == asked:
                return reply["content"], "".join(streams), results

    def value(self, code):
        """The JSON that code's last line prints."""
        reply, text, _ = self.run(code)
        assert reply["status"] == "ok", reply
        return json.loads(text.strip().splitlines()[-1])

    def restart(self):
        self.manager.restart_kernel(now=True)
        self.client.wait_for_ready(timeout=PATIENCE)

    def close(self):
        self.client.stop_channels()
        self.manager.shutdown_kernel(now=True)


@pytest.fixture
def kernel():
    started = Kernel()
    try:
        yield started
    finally:
        started.close()


DIGEST = """
import hashlib, json
def digest(run):
    hashed = hashlib.sha256()
    hashed.update(memoryview(run.current_field))
    hashed.update(memoryview(run.other_field))
    return hashed.hexdigest()
"""


def testInterruptGoesOnReopensAndRestarts(kernel):
    reply, _, _ = kernel.run(DIGEST + "import wave_medium\nrun = wave_medium.Run()\n")
    assert reply["status"] == "ok", reply

    # The kernel's interrupt while advance() works, once the first call of sweeps has ended.
    interrupted = []

    def interruptOnce(text):
        if "started" in text and not interrupted:
            interrupted.append(True)
            kernel.manager.interrupt_kernel()

    reply, _, _ = kernel.run("run.advance(99999, progress=lambda done, total: print('started'))",
                             onStream=interruptOnce)
    assert interrupted and reply["status"] == "error", reply
    assert reply["ename"] == "KeyboardInterrupt", reply
    stopped = kernel.value("print(json.dumps([run.frame, run.counter, run.busy, run.closed]))")
    assert 0 < stopped[0] < 99999 and stopped[1:] == [stopped[0], False, False], stopped
    # The same run goes on; its field is checked against a new kernel's run below.
    frame, stoppedDigest = kernel.value("run.advance(5)\nprint(json.dumps([run.frame, digest(run)]))")
    assert frame == stopped[0] + 5

    # Where someone watches (a kernel's stream), a long call shows its bar.
    _, text, _ = kernel.run("from wave_medium import _progress\n_progress.DELAY = 0\n"
                            "run.advance(3)\n_progress.DELAY = 1.0")
    assert "advance: 100%" in text and "3/3" in text, text

    # A run kept only by Out[] (the cell's result) blocks no new run, and the cell that opens a
    # run may run again: each takes over from the idle run before it.
    reply, _, results = kernel.run("wave_medium.Run()")
    assert reply["status"] == "ok" and results == ["<wave_medium.Run at frame 0>"], reply
    shown = reply["execution_count"]
    for _ in range(2):
        opened = kernel.value("run = wave_medium.Run()\nrun.advance(2)\n"
                              f"print(json.dumps([run.frame, Out[{shown}].closed]))")
        assert opened == [2, True]

    # A restarted kernel: a new process, whose new run reaches the interrupted run's field.
    kernel.restart()
    again = kernel.value(DIGEST + "import wave_medium\n"
                         "with wave_medium.Run(sweep_depth=1) as run:\n"
                         f"    run.advance({frame})\n"
                         "    print(json.dumps([run.frame, digest(run)]))")
    assert again == [frame, stoppedDigest]
