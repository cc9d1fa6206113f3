# What `cmake --install` puts under the prefix (/usr/local unless told otherwise), and the Debian
# package that scripts/package makes of the same files under /usr.
#
#   bin/wave-medium, bin/wave-medium-record
#   share/wave-medium/DoulosSILR.ttf           a copy of Debian's font; a link to it in the package
#   share/applications/wave-medium.desktop     the menu entry
#   share/metainfo/ID.metainfo.xml             what a software centre shows (AppStream)
#   share/icons/hicolor/SIZE/apps/wave-medium.png   at 16, 32, 48, 64, 128 and 256 pixels
#   share/man/man1/wave-medium.1.gz, wave-medium-record.1.gz
#   share/doc/wave-medium/copyright, changelog.gz
#   share/lintian/overrides/wave-medium        lintian's false finding in the machine code
#
# The programs find the font from bin/ as ../share/wave-medium/, so these places are fixed.
# python_package.cmake adds the package python3-wave-medium, which `cmake --install` leaves out.

set(WAVE_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
set(WAVE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)

# Who distributes the package, and where the project lives: a distributor sets both when
# configuring. The defaults name the project, at a domain reserved never to exist, so that no
# mail or request goes to a stranger.
set(WAVE_PACKAGE_MAINTAINER "wave-medium developers <developers@wave-medium.invalid>"
    CACHE STRING "The Debian package's Maintainer: Name <address>")
set(WAVE_PROJECT_URL "https://wave-medium.invalid"
    CACHE STRING "The project's web address; its docs/screenshot.png is the software centre's")
set(WAVE_APPSTREAM_ID org.wave_medium.wave_medium)

# The changelog's newest entry names the version that project() sets; its date is the release's.
file(STRINGS ${WAVE_DATA}/changelog.in changelogLines)
list(GET changelogLines 0 changelogHead)
if(NOT changelogHead MATCHES "^wave-medium \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog.in does not begin with an entry for version "
                      "${PROJECT_VERSION}: add one (its first line is '${changelogHead}')")
endif()
list(FILTER changelogLines INCLUDE REGEX "^ -- ")
list(GET changelogLines 0 changelogTrailer)
string(REGEX MATCH "  (.*)$" _ "${changelogTrailer}")
set(WAVE_RELEASE_TIME "${CMAKE_MATCH_1}")
execute_process(COMMAND date -u -d "${WAVE_RELEASE_TIME}" +%F OUTPUT_VARIABLE WAVE_RELEASE_DATE
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The package's time stamps: SOURCE_DATE_EPOCH when set, else the last commit's time, else the
# release's; so two builds of one commit make the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(WAVE_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_CURRENT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE WAVE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE gitFailed ERROR_QUIET)
  if(gitFailed OR NOT WAVE_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    execute_process(COMMAND date -u -d "${WAVE_RELEASE_TIME}" +%s
                    OUTPUT_VARIABLE WAVE_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()

configure_file(${WAVE_DATA}/changelog.in ${WAVE_GENERATED}/changelog @ONLY)
configure_file(${WAVE_DATA}/copyright.in ${WAVE_GENERATED}/copyright @ONLY)
set(metainfo ${WAVE_GENERATED}/${WAVE_APPSTREAM_ID}.metainfo.xml)
configure_file(${WAVE_DATA}/wave-medium.metainfo.xml.in ${metainfo} @ONLY)

# gzip -9n: no name and no time stamp inside, so the same input gives the same bytes.
function(add_gzipped output input)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" sh ${input} ${output}
                     DEPENDS ${input} VERBATIM)
endfunction()

set(manualPages "")
foreach(program wave-medium wave-medium-record)
  configure_file(${WAVE_DATA}/man/${program}.1.in ${WAVE_GENERATED}/${program}.1 @ONLY)
  add_gzipped(${WAVE_GENERATED}/${program}.1.gz ${WAVE_GENERATED}/${program}.1)
  list(APPEND manualPages ${WAVE_GENERATED}/${program}.1.gz)
endforeach()
add_gzipped(${WAVE_GENERATED}/changelog.gz ${WAVE_GENERATED}/changelog)
add_custom_target(install-documents ALL DEPENDS ${manualPages} ${WAVE_GENERATED}/changelog.gz)

# Everything but the font is one component; the font is a copy in a plain install and, only in
# the package, a link to Debian's copy (component font-link, which `cmake --install` leaves out).
install(TARGETS wave-medium wave-medium-record RUNTIME DESTINATION bin COMPONENT wave-medium)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DoulosSILR.ttf DESTINATION share/wave-medium
        COMPONENT font-copy)
install(FILES ${WAVE_DATA}/wave-medium.desktop DESTINATION share/applications
        COMPONENT wave-medium)
install(FILES ${metainfo} DESTINATION share/metainfo COMPONENT wave-medium)
install(FILES ${WAVE_DATA}/lintian/wave-medium DESTINATION share/lintian/overrides
        COMPONENT wave-medium)
foreach(size 16 32 48 64 128 256)
  install(FILES ${WAVE_DATA}/icons/${size}x${size}/wave-medium.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps COMPONENT wave-medium)
endforeach()
install(FILES ${manualPages} DESTINATION share/man/man1 COMPONENT wave-medium)
install(FILES ${WAVE_GENERATED}/copyright ${WAVE_GENERATED}/changelog.gz
        DESTINATION share/doc/wave-medium COMPONENT wave-medium)
# Relative, as links within /usr are, so that it also resolves in a tree unpacked elsewhere
# beside that package's files.
file(RELATIVE_PATH fontLinkTarget /usr/share/wave-medium ${LABEL_FONT_SOURCE})
file(MAKE_DIRECTORY ${WAVE_GENERATED}/font-link)
file(CREATE_LINK ${fontLinkTarget} ${WAVE_GENERATED}/font-link/DoulosSILR.ttf SYMBOLIC)
install(FILES ${WAVE_GENERATED}/font-link/DoulosSILR.ttf DESTINATION share/wave-medium
        COMPONENT font-link EXCLUDE_FROM_ALL)

# The Debian package: wave-medium_<version>_<arch>.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wave-medium)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips, by package_binaries.cmake, which also finds the libraries' packages.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/package_binaries.cmake)
set(CPACK_WAVE_BINARIES usr/bin/*)
set(CPACK_WAVE_NEEDS_SDL ON)
set(CPACK_PACKAGE_CONTACT "${WAVE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "spherical standing waves in a 3-D wave medium, in real time")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A cube of 624 x 624 x 624 cells is stepped once a frame by a 27-point update\n"
       "rule and shown as a colour cross-section through its centre in a window, with\n"
       "the amplitude along the axis, the source's profile, scale marks and labels. A\n"
       "spherical source at the centre builds standing waves, which reflect from the\n"
       "walls; later, time reverses and the waves run back into the centre.\n"
       "\n"
       "wave-medium-record writes the same frames headless, as PNG files, as an\n"
       "H.264 film through ffmpeg, or as the medium's own values in one HDF5 time\n"
       "series that h5py and ParaView open. Both programs need 1.94 GB of memory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${WAVE_PROJECT_URL}")
# The libraries' packages come from package_binaries.cmake; the font is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-sil-doulos)
# Only the recorder's --video needs ffmpeg, and it pulls in hundreds of packages.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
# Fixed modes for the folders the staging install creates, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by cpack when it runs: the time stamps of the archive's members.
set(CPACK_PROJECT_CONFIG_FILE ${WAVE_GENERATED}/package_time.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} @WAVE_SOURCE_DATE_EPOCH@)
endif()
]] @ONLY)
# The package takes the components by name, so that its staging install keeps to manifests of its
# own (install_manifest_COMPONENT.txt) and install_manifest.txt stays that of `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_CURRENT_BINARY_DIR} wave-medium wave-medium /
                                 ${CMAKE_CURRENT_BINARY_DIR} wave-medium font-link /)
include(CPack)

# The second package, the Python module's, from a configuration of its own.
include(${CMAKE_CURRENT_SOURCE_DIR}/cmake/python_package.cmake)
