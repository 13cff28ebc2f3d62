# The installed converter: `cmake --install` into a scratch root, its layout, and QGIS Desktop
# under Xvfb loading the command host from there with the command registered only in scratch
# stores; and the Debian package with its maintainer scripts.
find_program(QV_XVFB_RUN xvfb-run)
find_program(QV_QGIS_DESKTOP qgis)
if(TARGET quarvel_command_host AND TARGET quarvel AND TARGET quarvel-register)
  # A second command library, whose command fails to start, registered beside the converter.
  add_library(quarvel_failing_command MODULE failing_command/FailingCommand.cpp)
  target_link_libraries(quarvel_failing_command PRIVATE quarvel_platform)
  target_link_options(quarvel_failing_command PRIVATE -Wl,--exclude-libs,ALL)
  qv_target_warnings(quarvel_failing_command)

  if(QV_XVFB_RUN AND QV_QGIS_DESKTOP AND NOT QV_SANITIZE)  # as the desktop smoke test
    add_test(NAME smoke_installed_qgis_desktop
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke_install.sh ${PROJECT_BINARY_DIR}
                     ${PROJECT_SOURCE_DIR} $<TARGET_FILE:quarvel_failing_command>
                     ${CMAKE_INSTALL_BINDIR} ${QV_INSTALL_LIBRARY_DIR}
                     ${QV_QGIS_PLUGIN_INSTALL_DIR} ${CMAKE_INSTALL_MANDIR})
    set_tests_properties(smoke_installed_qgis_desktop PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
  endif()

  find_program(QV_DPKG_DEB dpkg-deb)
  find_program(QV_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(QV_DPKG_DEB AND QV_DPKG_SHLIBDEPS)
    add_test(NAME debian_package
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/debian_package.sh ${PROJECT_BINARY_DIR}
                     ${CPACK_PACKAGE_NAME} ${PROJECT_VERSION} ${QV_PACKAGED_REGISTER}
                     ${QV_PACKAGED_LIBRARY}
                     ${CPACK_PACKAGING_INSTALL_PREFIX}/${QV_QGIS_PLUGIN_INSTALL_DIR})
    set_tests_properties(debian_package PROPERTIES TIMEOUT 180)
  endif()
endif()
