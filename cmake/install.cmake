# What `cmake --install` puts under the prefix (/usr/local unless told otherwise), and the Debian
# package that scripts/package makes of the same files under /usr.
#
#   bin/wave-medium, bin/wave-medium-record
#   share/wave-medium/DoulosSILR.ttf           a copy of Debian's font; a link to it in the package
#   share/applications/wave-medium.desktop     the menu entry
#   share/icons/hicolor/SIZE/apps/wave-medium.png
#   share/man/man1/wave-medium.1.gz, wave-medium-record.1.gz
#   share/doc/wave-medium/copyright, changelog.gz
#
# The programs find the font from bin/ as ../share/wave-medium/, so these places are fixed.

set(WAVE_DATA ${CMAKE_CURRENT_SOURCE_DIR}/data)
set(WAVE_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The changelog's newest entry names the version that project() sets.
file(STRINGS ${WAVE_DATA}/changelog changelogHead LIMIT_COUNT 1)
if(NOT changelogHead MATCHES "^wave-medium \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/changelog does not begin with an entry for version "
                      "${PROJECT_VERSION}: add one (its first line is '${changelogHead}')")
endif()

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
add_gzipped(${WAVE_GENERATED}/changelog.gz ${WAVE_DATA}/changelog)
add_custom_target(install-documents ALL DEPENDS ${manualPages} ${WAVE_GENERATED}/changelog.gz)

# Everything but the font is one component; the font is a copy in a plain install and, only in
# the package, a link to Debian's copy (component font-link, which `cmake --install` leaves out).
install(TARGETS wave-medium wave-medium-record RUNTIME DESTINATION bin COMPONENT wave-medium)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/DoulosSILR.ttf DESTINATION share/wave-medium
        COMPONENT font-copy)
install(FILES ${WAVE_DATA}/wave-medium.desktop DESTINATION share/applications
        COMPONENT wave-medium)
foreach(size 48x48 256x256)
  install(FILES ${WAVE_DATA}/icons/${size}/wave-medium.png
          DESTINATION share/icons/hicolor/${size}/apps COMPONENT wave-medium)
endforeach()
install(FILES ${manualPages} DESTINATION share/man/man1 COMPONENT wave-medium)
install(FILES ${WAVE_DATA}/copyright ${WAVE_GENERATED}/changelog.gz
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
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT
    "wave-medium maintainers <maintainers@users.noreply.c-seed-54f2f9ef.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "spherical standing waves in a 3-D wave medium, in real time")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A cube of 624 x 624 x 624 cells is stepped once a frame by a 27-point update\n"
       "rule and shown as a colour cross-section through its centre in a window, with\n"
       "the amplitude along the axis, the source's profile, scale marks and labels. A\n"
       "spherical source at the centre builds standing waves, which reflect from the\n"
       "walls; later, time reverses and the waves run back into the centre.\n"
       "\n"
       "wave-medium-record writes the same frames headless, as PNG files or as an\n"
       "H.264 film through ffmpeg. Both programs need 1.94 GB of memory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-sil-doulos)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
# The package takes the components by name, so that its staging install keeps to manifests of its
# own (install_manifest_COMPONENT.txt) and install_manifest.txt stays that of `cmake --install`.
set(CPACK_INSTALL_CMAKE_PROJECTS ${CMAKE_CURRENT_BINARY_DIR} wave-medium wave-medium /
                                 ${CMAKE_CURRENT_BINARY_DIR} wave-medium font-link /)
include(CPack)
