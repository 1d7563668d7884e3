# The configuration test loads the example file from the source tree.
set(core_config_test_DEFINITIONS OVK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
