# Run by cpack on the staged files before it makes the package: strips the programs as Debian's
# dh_strip does (no symbols, no .comment or .note section), then finds the packages of the
# libraries they load with dpkg-shlibdeps and names them in Depends, with classic SDL 1.2 as the
# alternative to sdl12-compat, the library every test runs against, named first.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
if(NOT programs)
  message(FATAL_ERROR "package_binaries: no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note
                          --strip-unneeded ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# dpkg-shlibdeps wants a debian/control beside it; its warning that the programs lie outside a
# package's folder is expected here, so it is shown only when it fails.
set(work ${CPACK_TEMPORARY_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "")
execute_process(COMMAND dpkg-shlibdeps -O ${programs} WORKING_DIRECTORY ${work}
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
if(NOT libraries MATCHES "(^|, )${sdl}(, |$)")
  message(FATAL_ERROR "package_binaries: no libsdl1.2debian (>= 1.2.15) in '${libraries}'")
endif()
string(REGEX REPLACE "(^|, )${sdl}" "" libraries "${libraries}")
string(REGEX REPLACE "^, " "" libraries "${libraries}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, \
libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.15), ${libraries}")
