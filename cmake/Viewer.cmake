# The picture viewer that the demo runs during its interlude: a program of its
# own, staged beside the demo as orbix.dat. Its pictures are painted and cut
# down to 256 colours at build time by tools/viewer/painter and compiled in.
# Its slideshow on the emulated PC's screen through the guest screen channel
# is a library of its own, orbix_slides, which the web build runs in the
# page's own process (src/in_page_programs.cpp).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/HostTools.cmake)

set(AMBER_VIEWER_DIR ${CMAKE_SOURCE_DIR}/tools/viewer)

if(NOT AMBER_HOST_TOOLS)
  add_executable(orbix_painter
    ${AMBER_VIEWER_DIR}/painter/main.cpp
    ${AMBER_VIEWER_DIR}/painter/paintings.cpp
    ${AMBER_VIEWER_DIR}/painter/quantize.cpp)
  target_compile_options(orbix_painter PRIVATE ${AMBER_WARNINGS})
endif()

set(AMBER_VIEWER_PICTURES ${AMBER_GENERATED_DIR}/orbix_pictures.cpp)
add_custom_command(
  OUTPUT ${AMBER_VIEWER_PICTURES}
  COMMAND orbix_painter ${AMBER_VIEWER_PICTURES}
  DEPENDS orbix_painter
  COMMENT "Painting the picture viewer's pictures"
  VERBATIM)

add_library(orbix_slides STATIC
  ${AMBER_VIEWER_DIR}/guest_channel.cpp
  ${AMBER_VIEWER_DIR}/guest_slide_screen.cpp
  ${AMBER_VIEWER_DIR}/slideshow.cpp
  ${AMBER_VIEWER_PICTURES})
# The viewer speaks the guest screen protocol, whose one header it shares with
# the runtime.
target_include_directories(orbix_slides PUBLIC ${AMBER_VIEWER_DIR} ${CMAKE_SOURCE_DIR}/src)
target_compile_options(orbix_slides PRIVATE ${AMBER_WARNINGS})

if(NOT AMBER_WEB)
  add_executable(orbix-viewer
    ${AMBER_VIEWER_DIR}/letterbox.cpp
    ${AMBER_VIEWER_DIR}/main.cpp
    ${AMBER_VIEWER_DIR}/window_slide_screen.cpp)
  target_compile_options(orbix-viewer PRIVATE ${AMBER_WARNINGS})
  target_link_libraries(orbix-viewer PRIVATE orbix_slides PkgConfig::SDL2)
endif()
