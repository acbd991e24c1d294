# The picture viewer that the demo runs during its interlude: a program of its
# own, staged beside the demo as orbix.dat.
include_guard(GLOBAL)

file(GLOB AMBER_VIEWER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/viewer/*.cpp)
add_executable(orbix-viewer ${AMBER_VIEWER_SOURCES})
target_compile_options(orbix-viewer PRIVATE ${AMBER_WARNINGS})
target_link_libraries(orbix-viewer PRIVATE PkgConfig::SDL2 PkgConfig::PNG)
