"""Run by ParaView's pvpython: opens an XDMF file as a ParaView user does (OpenDataFile, the
name as given), headless, and prints as JSON what the user would see of it: the reader chosen,
its time steps, the arrays at each step with their grids' dimensions and bounds, and the values
asked for. With --show, it also shows the file in a render view at that time, as Show() does
by default, looking at the plane x = 312 as the window shows it (z across, y down), saves the
picture and reports the representation chosen; that needs a display.

Usage: pvpython paraview_read.py FILE.xdmf [TIME:ARRAY:POINT ...] [--show TIME OUTPUT.png]
POINT is a point's index in the array (x fastest, then y, then z).
"""
import json
import sys

from paraview import servermanager
from paraview.simple import GetActiveViewOrCreate, OpenDataFile, SaveScreenshot, Show


def blocks(data):
    """The leaf data sets of a data set: itself, or a composite data set's, in order."""
    if not data.IsA("vtkCompositeDataSet"):
        return [data]
    found = []
    iterator = data.NewIterator()
    iterator.InitTraversal()
    while not iterator.IsDoneWithTraversal():
        found.append(iterator.GetCurrentDataObject())
        iterator.GoToNextItem()
    return found


def show(reader, time, output):
    """The representation that Show() chooses for reader at time, after saving its picture."""
    view = GetActiveViewOrCreate("RenderView")
    view.ViewSize = [400, 400]
    view.ViewTime = time
    view.OrientationAxesVisibility = 0
    shown = Show(reader, view)
    view.CameraPosition = [2000, 312, 312]
    view.CameraFocalPoint = [312, 312, 312]
    view.CameraViewUp = [0, -1, 0]
    view.ResetCamera()
    SaveScreenshot(output, view, ImageResolution=[400, 400])
    return {"representation": str(shown.Representation), "colour": [str(part) for part in shown.ColorArrayName]}


def main():
    arguments = sys.argv[1:]
    shown = None
    if "--show" in arguments:
        at = arguments.index("--show")
        shown = (float(arguments[at + 1]), arguments[at + 2])
        del arguments[at:at + 3]
    path = arguments[0]
    wanted = [item.split(":") for item in arguments[1:]]
    reader = OpenDataFile(path)
    reader.UpdatePipelineInformation()
    steps = reader.TimestepValues
    # One step comes bare, several as a property that iterates.
    times = [float(steps)] if isinstance(steps, (int, float)) else [float(t) for t in steps]
    report = {"reader": reader.GetXMLName(), "times": times, "steps": {}, "values": []}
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
        report["steps"][str(int(time))] = {
            name: {"dimensions": a["dimensions"], "bounds": a["bounds"]}
            for name, a in arrays.items()}
        for at, name, point in wanted:
            if float(at) == time:
                report["values"].append([int(at), name, int(point),
                                         arrays[name]["array"].GetValue(int(point))])
    if shown is not None:
        report["shown"] = show(reader, *shown)
    print(json.dumps(report))


main()
