# The Debian package: `cpack -G DEB` in the build folder. Its dependencies are those of the
# QGIS and Qt libraries that the build linked (dpkg-shlibdeps), plus QGIS Desktop, which the
# command host plugs into. Its maintainer scripts register the converter for every user.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel-converter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quarvel converter maintainers")
set(QV_PACKAGE_MAINTAINER "Quarvel converter maintainers <maintainers@quarvel.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QV_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "QGIS Desktop command that publishes a map for the Quarvel viewer")
# The long description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The Quarvel converter adds the command [Quarvel] to the toolbar of QGIS Desktop.
A wizard of six pages chooses the base thematic layer, background images and image
services, and area, line and point layers; Finish writes layers.xml and one XML file
per layer or attribute group for the browser-based Quarvel viewer. Enable the Quarvel
command host once in the plugin manager of QGIS.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS qgis)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(QV_PACKAGED_REGISTER ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarvel-register)
set(QV_PACKAGED_LIBRARY ${CPACK_PACKAGING_INSTALL_PREFIX}/${QV_INSTALL_LIBRARY_DIR}/libquarvel.so)
# The folder of the system store that the maintainer scripts write, the default of
# XDG_CONFIG_DIRS.
set(QV_PACKAGED_CONFIG_DIR /etc/xdg)
foreach(script postinst prerm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${script}.in ${PROJECT_BINARY_DIR}/packaging/${script}
                 @ONLY)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
