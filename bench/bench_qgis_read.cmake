# Reading benchmark over the QGIS host: needs QGIS core, so it links quarvel_qgis_host.
if(TARGET quarvel_qgis_host)
  add_executable(bench_qgis_read ${CMAKE_CURRENT_SOURCE_DIR}/bench_qgis_read.cpp)
  target_link_libraries(bench_qgis_read PRIVATE quarvel_logic quarvel_qgis_host quarvel_test_support)
  target_include_directories(bench_qgis_read PRIVATE ${PROJECT_SOURCE_DIR})
  qv_target_warnings(bench_qgis_read)
  add_test(NAME bench_qgis_read_smoke COMMAND bench_qgis_read --smoke)
  set_tests_properties(bench_qgis_read_smoke PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C" TIMEOUT 300)
endif()
