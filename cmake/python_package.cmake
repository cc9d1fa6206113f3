# The Debian package python3-wave-medium_<version>_<arch>.deb: the Python module as Debian lays
# out a module for its python3, made by scripts/package beside wave-medium_*.deb.
#
#   lib/python3/dist-packages/wave_medium/__init__.py, _progress.py, __init__.pyi, py.typed
#   lib/python3/dist-packages/wave_medium/_cube.SUFFIX, _run.SUFFIX
#   share/doc/python3-wave-medium/copyright, changelog.gz
#   share/lintian/overrides/python3-wave-medium
#
# SUFFIX is Debian's python3's, as the module was built for it (.cpython-311-x86_64-linux-gnu.so
# on Debian 12 on x86-64). The build tree's copy of the font stays out: the module falls back to
# Debian's font, which the package depends on. The files form the component python-module, which
# `cmake --install` leaves out: only this package installs them.

# The interpreter the module was built for (src/python finds it), for its version.
set(Python_EXECUTABLE ${DEBIAN_PYTHON3})
find_package(Python COMPONENTS Interpreter REQUIRED)
set(WAVE_PYTHON_VERSION ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR})
math(EXPR nextMinor "${Python_VERSION_MINOR} + 1")
set(WAVE_PYTHON_NEXT_VERSION ${Python_VERSION_MAJOR}.${nextMinor})

set(pythonModuleFolder lib/python3/dist-packages/wave_medium)
set(pythonDocFolder share/doc/python3-wave-medium)
# install(TARGETS) drops the build tree's run path (HDF5's folder) from the modules.
install(TARGETS wave_medium_cube wave_medium_run LIBRARY DESTINATION ${pythonModuleFolder}
        COMPONENT python-module EXCLUDE_FROM_ALL)
install(FILES $<TARGET_FILE_DIR:wave_medium_cube>/__init__.py
              $<TARGET_FILE_DIR:wave_medium_cube>/_progress.py
              $<TARGET_FILE_DIR:wave_medium_cube>/__init__.pyi
              $<TARGET_FILE_DIR:wave_medium_cube>/py.typed
        DESTINATION ${pythonModuleFolder} COMPONENT python-module EXCLUDE_FROM_ALL)
configure_file(${WAVE_DATA}/python-copyright.in ${WAVE_GENERATED}/python-copyright @ONLY)
install(FILES ${WAVE_GENERATED}/python-copyright DESTINATION ${pythonDocFolder}
        RENAME copyright COMPONENT python-module EXCLUDE_FROM_ALL)
# One source, one changelog: both packages carry wave-medium's.
install(FILES ${WAVE_GENERATED}/changelog.gz DESTINATION ${pythonDocFolder}
        COMPONENT python-module EXCLUDE_FROM_ALL)
install(FILES ${WAVE_DATA}/lintian/python3-wave-medium DESTINATION share/lintian/overrides
        COMPONENT python-module EXCLUDE_FROM_ALL)

# The maintainer scripts that dh_python3 writes for a module package: the .py files compiled
# once installed, and every compiled file removed before the package's files are.
set(pythonControl ${WAVE_DATA}/python3-wave-medium)

# The second package's cpack configuration: the first's, with its own name, files, description
# and dependencies. The package's libraries come from package_binaries.cmake.
set(WAVE_PYTHON_CPACK_CONFIG ${CMAKE_BINARY_DIR}/CPackPythonConfig.cmake)
file(CONFIGURE OUTPUT ${WAVE_PYTHON_CPACK_CONFIG} CONTENT [[
include(@CMAKE_BINARY_DIR@/CPackConfig.cmake)
set(CPACK_PACKAGE_NAME python3-wave-medium)
set(CPACK_PACKAGE_FILE_NAME python3-wave-medium-@PROJECT_VERSION@)
set(CPACK_DEBIAN_PACKAGE_SOURCE wave-medium)
set(CPACK_INSTALL_CMAKE_PROJECTS @CMAKE_BINARY_DIR@ wave-medium python-module /)
set(CPACK_DEBIAN_PACKAGE_SECTION python)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3-D wave medium simulation, as a Python 3 module")
set(CPACK_PACKAGE_DESCRIPTION "\
The module wave_medium runs the wave-medium simulation from Python 3: a cube\n\
of 624 x 624 x 624 cells stepped by a 27-point update rule, with a spherical\n\
source at its centre and time reversal. A run gives the medium's two levels as\n\
NumPy arrays without a copy, and each frame's picture, cross-section and axis\n\
exactly as the program and its recorder show them; step() applies the same\n\
update to cubes of any size that the caller owns. A run needs 1.94 GB of\n\
memory.")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= @WAVE_PYTHON_VERSION@~), \
python3 (<< @WAVE_PYTHON_NEXT_VERSION@), python3-numpy, fonts-sil-doulos")
unset(CPACK_DEBIAN_PACKAGE_SUGGESTS)
# advance()'s progress bar: tqdm's where it is installed, a line of text without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3-tqdm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA @pythonControl@/postinst @pythonControl@/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_WAVE_BINARIES usr/@pythonModuleFolder@/*.so)
set(CPACK_WAVE_NEEDS_SDL OFF)
]] @ONLY)
