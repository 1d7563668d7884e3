# The end-to-end tests run the built program as a process.
foreach(t app_ovkara_cli_test app_ovkara_run_test app_ovkara_serial_test)
  set(${t}_DEFINITIONS OVK_BINARY="$<TARGET_FILE:ovkara>" OVK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(${t}_DEPENDS ovkara)
endforeach()
