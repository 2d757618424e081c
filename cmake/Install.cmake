# Where `cmake --install` puts the program: executables in bin/, the engine libraries in
# lib/terrava/, the templates and settings in share/terrava/ (the program looks there,
# relative to its bin/, when they are not beside it), and the desktop's entry, icon and
# file type. The same layout makes the Debian package.
install(TARGETS terrava terrava-cli RUNTIME DESTINATION bin)
install(TARGETS KDMEngine LVXEngine LIBRARY DESTINATION lib/terrava)
install(FILES ${CMAKE_BINARY_DIR}/bin/Original ${CMAKE_BINARY_DIR}/bin/EWC.kdf
              ${CMAKE_BINARY_DIR}/bin/report.xml
        DESTINATION share/terrava)

set(TERRAVA_DESKTOP ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${TERRAVA_DESKTOP}/terrava.desktop DESTINATION share/applications)
install(FILES ${TERRAVA_DESKTOP}/terrava-mime.xml DESTINATION share/mime/packages
        RENAME terrava.xml)
install(FILES ${TERRAVA_DESKTOP}/icons/terrava.svg
        DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${TERRAVA_DESKTOP}/icons/terrava-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME terrava.png)
  install(FILES ${TERRAVA_DESKTOP}/icons/terrava-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/mimetypes
          RENAME application-x-terrava-project.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION share/doc/terrava OPTIONAL)

# The Debian package. Its dependencies come from the libraries the installed files link
# (dpkg-shlibdeps); the desktop's caches are renewed by Debian's own triggers.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME terrava)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Terrava")
set(CPACK_PACKAGE_CONTACT "Terrava developers <terrava@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Earthwork cut and fill quantities by the square-grid method")
set(CPACK_PACKAGE_DESCRIPTION
    "Terrava computes the cut and fill of a building site by the square-grid method:\nzero lines, four-corner and triangular prisms, subdivision, the average design\nelevation, a quantity report and an Excel export, with a desktop program and a\nbatch tool.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The engines are loaded at run time, not linked: their own dependencies still count.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# Qt's xcb platform, the software OpenGL driver and a Chinese font are loaded at run time,
# so no library names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libgl1-mesa-dri, fonts-wqy-microhei")
include(CPack)
