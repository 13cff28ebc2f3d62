# Smoke test: QGIS Desktop under Xvfb with the command host and the sample map; the plugin's
# self-test clicks "[Quarvel]" and reports the windows, then quits QGIS.
find_program(QV_XVFB_RUN xvfb-run)
find_program(QV_QGIS_DESKTOP qgis)
if(QV_XVFB_RUN AND QV_QGIS_DESKTOP AND TARGET quarvel_command_host AND TARGET quarvel
   AND NOT QV_SANITIZE)  # a sanitized plugin cannot load into an unsanitized QGIS
  add_test(NAME smoke_qgis_desktop
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/smoke_qgis.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/smoke_qgis_desktop.report
                   ${PROJECT_BINARY_DIR}/run-qgis.sh)
  set_tests_properties(smoke_qgis_desktop PROPERTIES TIMEOUT 240 RUN_SERIAL TRUE)
endif()
