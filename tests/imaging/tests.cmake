# Test helpers of the imaging tests: a decoder for the files they write.
add_library(ovk_imaging_test_support STATIC "${CMAKE_CURRENT_SOURCE_DIR}/imaging/jxl_decoder.cpp")
target_include_directories(ovk_imaging_test_support PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(ovk_imaging_test_support PUBLIC PkgConfig::JXL PRIVATE ovk_warnings)

set(imaging_jpeg_xl_encoder_test_LIBS ovk_imaging_test_support)
set(imaging_image_pipeline_test_LIBS ovk_imaging_test_support)

# The preview window needs a display: this runs its test under a virtual X server. A
# skip there (no display after all) counts as a failure. The window system's libraries
# keep some memory until exit and synchronise threads of their own out of ThreadSanitizer's
# sight (both suppressed), and libxkbcommon's bounded strndup of an unterminated name
# trips AddressSanitizer's strict string checks (turned off here).
add_test(NAME imaging_image_pipeline_preview_xvfb
  COMMAND xvfb-run -a $<TARGET_FILE:imaging_image_pipeline_test>
          --gtest_filter=ImagePipelineTest.PreviewWindowOpensOnDemandAndStaysOpen)
set(preview_env
  "ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/imaging/preview_lsan.supp"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/imaging/preview_tsan.supp")
set_tests_properties(imaging_image_pipeline_preview_xvfb PROPERTIES
  LABELS imaging
  TIMEOUT 300
  FAIL_REGULAR_EXPRESSION "SKIPPED"
  ENVIRONMENT "${preview_env}")
