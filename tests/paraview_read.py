"""Run by ParaView's pvpython: opens an XDMF file with ParaView's XDMF 3 reader, headless, and
prints as JSON what a ParaView user would see of it: its time steps, the arrays at each step
with their grids' dimensions and bounds, and the values asked for.

Usage: pvpython paraview_read.py FILE.xdmf [TIME:ARRAY:POINT ...]
POINT is a point's index in the array (x fastest, then y, then z).
"""
import json
import sys

from paraview import servermanager
from paraview.simple import Xdmf3ReaderS


def blocks(data):
    """The leaf data sets of a composite data set, in order."""
    found = []
    iterator = data.NewIterator()
    iterator.InitTraversal()
    while not iterator.IsDoneWithTraversal():
        found.append(iterator.GetCurrentDataObject())
        iterator.GoToNextItem()
    return found


def main():
    path = sys.argv[1]
    wanted = [item.split(":") for item in sys.argv[2:]]
    reader = Xdmf3ReaderS(FileName=[path])
    reader.UpdatePipelineInformation()
    times = [float(t) for t in reader.TimestepValues]
    steps = {}
    values = []
    for time in times:
        reader.UpdatePipeline(time)
        data = servermanager.Fetch(reader)
        arrays = {}
        for block in blocks(data):
            points = block.GetPointData()
            for i in range(points.GetNumberOfArrays()):
                arrays[points.GetArrayName(i)] = {
                    "dimensions": list(block.GetDimensions()),
                    "bounds": list(block.GetBounds()),
                    "array": points.GetArray(i),
                }
        steps[str(int(time))] = {name: {"dimensions": a["dimensions"], "bounds": a["bounds"]}
                                 for name, a in arrays.items()}
        for at, name, point in wanted:
            if float(at) == time:
                values.append([int(at), name, int(point),
                               arrays[name]["array"].GetValue(int(point))])
    print(json.dumps({"times": times, "steps": steps, "values": values}))


main()
