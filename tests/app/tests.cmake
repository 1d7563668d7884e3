# The end-to-end tests run the built program as a process.
foreach(t app_ovkara_cli_test app_ovkara_run_test app_ovkara_serial_test app_ovkara_preview_test app_ovkara_dashboard_test)
  set(${t}_DEFINITIONS OVK_BINARY="$<TARGET_FILE:ovkara>" OVK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(${t}_DEPENDS ovkara)
endforeach()
# It drives a terminal: one at a time, like the dashboard's own terminal tests.
set(app_ovkara_dashboard_test_PROPERTIES RUN_SERIAL TRUE)
