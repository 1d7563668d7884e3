# Shared by the project's own targets.

add_library(ovk_warnings INTERFACE)
target_compile_options(ovk_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror)

# ovk_library(<name> <sources...>): a static library whose headers are included from the root.
function(ovk_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ovk_warnings)
endfunction()

# ovk_program(<name> <source> <libraries...>)
function(ovk_program name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN} ovk_warnings)
endfunction()

# ovk_find_opencv(<module>) gives OpenCV::<module>. Debian's module packages ship no CMake config.
function(ovk_find_opencv module)
  find_path(OVK_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_library(OVK_OPENCV_${module} opencv_${module} REQUIRED)
  add_library(OpenCV::${module} UNKNOWN IMPORTED)
  set_target_properties(OpenCV::${module} PROPERTIES
    IMPORTED_LOCATION "${OVK_OPENCV_${module}}"
    INTERFACE_INCLUDE_DIRECTORIES "${OVK_OPENCV_INCLUDE}")
endfunction()
