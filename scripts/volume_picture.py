"""Run by scripts/make-volume-picture under pvpython: renders the whole level of a data file's
frame as a volume, through the levels' XDMF description as a ParaView user opens it.

Usage: pvpython volume_picture.py FILE.levels.xdmf FRAME SIZE OUTPUT.png
"""
import sys

from paraview.simple import (ColorBy, GetActiveViewOrCreate, GetAnimationScene,
                             GetColorTransferFunction, GetOpacityTransferFunction, OpenDataFile,
                             SaveScreenshot, Show)

path, frame, size, output = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
level = OpenDataFile(path)
level.UpdatePipelineInformation()
steps = level.TimestepValues
steps = list(steps) if isinstance(steps, (list, tuple)) else [steps]  # one step comes bare
if frame not in steps:
    sys.exit(f"frame {frame:g} is not a time step of {path}")
scene = GetAnimationScene()
scene.UpdateAnimationUsingDataTimeSteps()
scene.AnimationTime = frame
level.UpdatePipeline(frame)
view = GetActiveViewOrCreate("RenderView")
view.ViewTime = frame
view.ViewSize = [size, size]
view.OrientationAxesVisibility = 0
view.Background = [0, 0, 0]
try:
    view.UseColorPaletteForBackground = 0
except AttributeError:
    pass
shown = Show(level, view)
shown.SetRepresentationType("Volume")
ColorBy(shown, ("POINTS", "level"))
# The slice view's scale: white from magnitude 511 on; quiet cells clear, waves opaque.
colours = GetColorTransferFunction("level")
colours.ApplyPreset("Cool to Warm", True)
colours.RescaleTransferFunction(-600.0, 600.0)
opacity = GetOpacityTransferFunction("level")
opacity.Points = [-600.0, 0.6, 0.5, 0.0, -60.0, 0.0, 0.5, 0.0, 60.0, 0.0, 0.5, 0.0,
                  600.0, 0.6, 0.5, 0.0]
view.ResetCamera()
camera = view.GetActiveCamera()
camera.Elevation(25)
camera.Azimuth(35)
view.ResetCamera()
SaveScreenshot(output, view, ImageResolution=[size, size])
