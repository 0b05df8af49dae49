# Install rules and the Debian package.
#
# The program folder goes to lib/korvel/ as one piece (Korvel finds every file beside itself):
# Korvel, libQuillon.so, lemsa.nls, data/, ShaderCompiler/Out/, and the file "installed", which
# tells the program never to write there. bin/korvel starts it; the desktop entry, the icons and
# the AppStream metainfo go where the desktop looks for them.
set(KORVEL_PROGRAM_DESTINATION lib/korvel)
set(KORVEL_WEBSITE "https://korvel.example.org" CACHE STRING
  "The project's web site: the metainfo's home page and the base of its screenshot addresses")
set(KORVEL_APP_ID org.korvel.Korvel)

install(TARGETS Korvel RUNTIME DESTINATION ${KORVEL_PROGRAM_DESTINATION})
install(TARGETS Quillon LIBRARY DESTINATION ${KORVEL_PROGRAM_DESTINATION})
install(FILES ${PROGRAM_DIR}/lemsa.nls ${CMAKE_SOURCE_DIR}/packaging/installed
  DESTINATION ${KORVEL_PROGRAM_DESTINATION})
install(DIRECTORY ${PROGRAM_DIR}/data ${PROGRAM_DIR}/ShaderCompiler DESTINATION ${KORVEL_PROGRAM_DESTINATION})

# The launcher finds the program folder from where it is, so a tree installed under DESTDIR runs too.
file(RELATIVE_PATH KORVEL_BIN_TO_PROGRAM /usr/bin /usr/${KORVEL_PROGRAM_DESTINATION})
configure_file(${CMAKE_SOURCE_DIR}/packaging/korvel.sh ${CMAKE_BINARY_DIR}/packaging/korvel @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/korvel DESTINATION bin)

configure_file(${CMAKE_SOURCE_DIR}/packaging/${KORVEL_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${KORVEL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${KORVEL_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${KORVEL_APP_ID}.desktop DESTINATION share/applications)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/korvel.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${KORVEL_APP_ID}.png)
endforeach()
install(FILES ${CMAKE_BINARY_DIR}/icons/hicolor/scalable/apps/korvel.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${KORVEL_APP_ID}.svg)

# make uninstall: removes what the last install wrote (install_manifest.txt, under the same
# DESTDIR), then the program's folders that are left empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
    -P ${CMAKE_SOURCE_DIR}/packaging/uninstall.cmake
  COMMENT "Removing the installed files" VERBATIM)

# make package: a .deb. The libraries' packages come from dpkg-shlibdeps; the OpenGL driver, which
# libepoxy opens at run time, and the font are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvel developers")
set(CPACK_PACKAGE_CONTACT "The Korvel developers <korvel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Flight-training simulator with an Arabic interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Korvel is a flight-training simulator with an Arabic interface: fly a small jet trainer over a\nlandscape with two airports through a series of lessons, from engine start to a cross-country\nflight to the second airport.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KORVEL_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libgl1-mesa-dri, fonts-noto-core")
include(CPack)
