# Run by cpack on the staged files before it makes a package: strips the package's machine code
# (CPACK_WAVE_BINARIES, a pattern under the staging root: the programs, or the Python module's
# extension modules) as Debian's dh_strip does (no symbols, no .comment or .note section), then
# finds the packages of the libraries it loads with dpkg-shlibdeps and names them in Depends,
# with classic SDL 1.2 as the alternative to sdl12-compat, the library every test runs against,
# named first. CPACK_WAVE_NEEDS_SDL says that SDL must be among them.
file(GLOB binaries ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_WAVE_BINARIES})
if(NOT binaries)
  message(FATAL_ERROR "package_binaries: nothing matches ${CPACK_WAVE_BINARIES} in "
                      "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(binary ${binaries})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${binary} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# dpkg-shlibdeps wants a debian/control beside it; its warning that the binaries lie outside a
# package's folder is expected here, so it is shown only when it fails.
set(work ${CPACK_TEMPORARY_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps -O ${binaries} WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE said
                RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${work})
if(failed)
  message(FATAL_ERROR "package_binaries: dpkg-shlibdeps failed: ${said}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" libraries "${found}")
# dpkg-shlibdeps names the package of libSDL-1.2.so.0 as classic SDL's; on Debian 12 the same
# library from sdl12-compat comes in libsdl1.2-compat-shim, which takes classic SDL's place.
# Named first, it is what apt installs: SDL_ttf's own need of classic SDL is then met by it.
set(sdl "libsdl1\\.2debian \\(>= 1\\.2\\.15\\)")
if(libraries MATCHES "(^|, )${sdl}(, |$)")
  string(REGEX REPLACE "(^|, )${sdl}" "" libraries "${libraries}")
  string(REGEX REPLACE "^, " "" libraries "${libraries}")
  set(libraries "libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15), ${libraries}")
elseif(CPACK_WAVE_NEEDS_SDL)
  message(FATAL_ERROR "package_binaries: no libsdl1.2debian (>= 1.2.15) in '${libraries}'")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${libraries}")
