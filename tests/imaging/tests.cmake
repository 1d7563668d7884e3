# Test helpers of the imaging tests: a decoder for the files they write.
add_library(ovk_imaging_test_support STATIC "${CMAKE_CURRENT_SOURCE_DIR}/imaging/jxl_decoder.cpp")
target_include_directories(ovk_imaging_test_support PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(ovk_imaging_test_support PUBLIC PkgConfig::JXL PRIVATE ovk_warnings)

set(imaging_jpeg_xl_encoder_test_LIBS ovk_imaging_test_support)
set(imaging_image_pipeline_test_LIBS ovk_imaging_test_support)
