"""The examples on a system without Matplotlib: one line naming the package, not a traceback.
Nothing here runs the medium."""
import os
import subprocess
import sys

import pytest

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# Runs an example as its own program would, with Matplotlib's import refused.
WITHOUT_MATPLOTLIB = """
import runpy, sys
sys.modules["matplotlib"] = None
sys.argv = sys.argv[1:]
runpy.run_path(sys.argv[0], run_name="__main__")
"""


@pytest.mark.parametrize("example, arguments, needs", [
    ("centre_cell.py", [], "the plot needs Matplotlib"),
    ("time_reversal.py", [], "the plot needs Matplotlib"),
    ("save_field.py", ["--picture", "field.npy"], "--picture needs Matplotlib"),
    ("pulse.py", ["pulse.png"], "the plot needs Matplotlib"),
])
def testAnExampleWithoutMatplotlibSaysWhichPackageInOneLine(tmp_path, example,
                                                                       arguments, needs):
    done = subprocess.run([sys.executable, "-c", WITHOUT_MATPLOTLIB,
                           os.path.join(EXAMPLES, example), *arguments],
                          cwd=tmp_path, capture_output=True, text=True, timeout=60,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)))
    assert done.returncode == 1
    assert done.stderr == f"{example}: {needs}: sudo apt install python3-matplotlib\n"
