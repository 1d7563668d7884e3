# Shared helpers for the project's own targets.

add_library(ovk_warnings INTERFACE)
target_compile_options(ovk_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Werror)

# A subsystem library from every .cpp in its directory (main.cpp excluded).
# Nothing is created while the directory holds no source yet.
function(ovk_subsystem_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ovk_warnings)
endfunction()

# OpenCV from Debian's core and highgui packages, which ship no CMake config.
function(ovk_find_opencv)
  find_package(OpenCV QUIET COMPONENTS core highgui)
  add_library(ovk_opencv INTERFACE)
  if(OpenCV_FOUND)
    target_include_directories(ovk_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
    target_link_libraries(ovk_opencv INTERFACE ${OpenCV_LIBS})
    return()
  endif()
  find_path(OVK_OPENCV_INCLUDE opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_library(OVK_OPENCV_CORE opencv_core REQUIRED)
  find_library(OVK_OPENCV_HIGHGUI opencv_highgui REQUIRED)
  target_include_directories(ovk_opencv SYSTEM INTERFACE "${OVK_OPENCV_INCLUDE}")
  target_link_libraries(ovk_opencv INTERFACE "${OVK_OPENCV_HIGHGUI}" "${OVK_OPENCV_CORE}")
endfunction()
