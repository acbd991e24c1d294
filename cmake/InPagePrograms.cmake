# The programs the demo runs, run in the demo's own process where the host
# cannot start processes (the web page): the command interpreter and our
# picture viewer (src/in_page_programs.cpp). The web build links it; the
# native build makes it for the tests.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Viewer.cmake)

add_library(amber_in_page_programs STATIC ${CMAKE_SOURCE_DIR}/src/in_page_programs.cpp)
target_compile_options(amber_in_page_programs PRIVATE ${AMBER_WARNINGS})
target_link_libraries(amber_in_page_programs PUBLIC amber_runtime orbix_slides)
add_dependencies(amber_in_page_programs amber_layer_check)
