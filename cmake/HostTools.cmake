# The build's own generators (amber_fontgen, amber_make_sbi, orbix_painter)
# run on the build machine. A native build makes them and writes where they
# are to ${CMAKE_BINARY_DIR}/amber-host-tools.cmake; a cross build (the web
# build) cannot run what it compiles, so it is given that file of a native
# build as AMBER_HOST_TOOLS and imports the generators from there.
include_guard(GLOBAL)

set(AMBER_HOST_TOOLS "" CACHE FILEPATH "amber-host-tools.cmake of a native build, for cross builds")
if(AMBER_HOST_TOOLS)
  include(${AMBER_HOST_TOOLS})
else()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
    export TARGETS amber_fontgen amber_make_sbi orbix_painter FILE ${CMAKE_BINARY_DIR}/amber-host-tools.cmake)
endif()
