# The web build's program and page (included from the top-level CMakeLists.txt
# when building with emscripten's toolchain, after the layers it uses):
#
#   amber-horizon.js, amber-horizon.wasm   the demo, its machine and the web
#                                          front-end, with the demo's data files
#                                          embedded in its file system
#   index.html, page.js and its modules,   the page (web/)
#   sound-worklet.js, styles, icons, the
#   manifest
#   sw.js                                  the service worker, named after a
#                                          hash of all of these
#   NAME.gz                                each compressible file compressed
#
# all in ${CMAKE_BINARY_DIR}/page, a folder of static files to serve.
include_guard(GLOBAL)

set(AMBER_PAGE_DIR ${CMAKE_BINARY_DIR}/page)

# The parts of the web front-end that only build with emscripten: the link to
# the page's JavaScript.
target_sources(amber_host_web PRIVATE ${S}/platform/host/web/emscripten_page_link.cpp)

include(${CMAKE_CURRENT_LIST_DIR}/InPagePrograms.cmake)

# The runtime ends a run by throwing (ProgramExit, TerminationRequest) through
# the refreshes where the run is suspended: with Asyncify only emscripten's
# JavaScript exceptions work, so everything is compiled with them.
foreach(layer amber_machine amber_graph amber_runtime amber_pc amber_demo amber_host_common amber_host_web amber_session
              orbix_slides amber_in_page_programs)
  target_compile_options(${layer} PRIVATE -fexceptions)
endforeach()

set(amber_page_link_js ${S}/platform/host/web/emscripten_page_link.js)
add_executable(amber-horizon ${S}/web_main.cpp)
set_target_properties(amber-horizon PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${AMBER_PAGE_DIR})
target_compile_options(amber-horizon PRIVATE ${AMBER_WARNINGS} -fexceptions)
target_link_libraries(amber-horizon PRIVATE amber_session amber_host_web amber_in_page_programs)
add_dependencies(amber-horizon amber_layer_check)
target_link_options(amber-horizon PRIVATE
  -fexceptions
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['amber_page_sleep_until','amber_page_hold']"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_ES6 -sEXPORT_NAME=createAmberHorizon
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH
  "-sEXPORTED_RUNTIME_METHODS=['ccall']"
  --js-library ${amber_page_link_js}
  --embed-file ${CMAKE_BINARY_DIR}/data/DOCGUTFZ.SBI@/DOCGUTFZ.SBI)
set_property(TARGET amber-horizon APPEND PROPERTY LINK_DEPENDS ${amber_page_link_js} ${CMAKE_BINARY_DIR}/data/DOCGUTFZ.SBI)

# The page's own files beside the program.
set(amber_page_files index.html page.css page.js picture.js program.js controls.js panel.js failures.js
                     sound.js sound-worklet.js manifest.webmanifest favicon.png icon-192.png icon-512.png preview.png)
set(amber_page_outputs "")
foreach(file IN LISTS amber_page_files)
  add_custom_command(
    OUTPUT ${AMBER_PAGE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${AMBER_PAGE_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${file}
    VERBATIM)
  list(APPEND amber_page_outputs ${AMBER_PAGE_DIR}/${file})
endforeach()

# The service worker and the compressed twins, once everything is there.
find_program(AMBER_GZIP gzip REQUIRED)
set(amber_page_all ${amber_page_files} amber-horizon.js amber-horizon.wasm)
string(REPLACE ";" "|" amber_page_all_joined "${amber_page_all}")
add_custom_command(
  OUTPUT ${AMBER_PAGE_DIR}/sw.js ${AMBER_PAGE_DIR}/build-id.txt
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${AMBER_PAGE_DIR} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js.in
          -DFILES=${amber_page_all_joined} -DGZIP=${AMBER_GZIP} -P ${CMAKE_CURRENT_LIST_DIR}/WebPageFinish.cmake
  DEPENDS ${amber_page_outputs} amber-horizon ${CMAKE_SOURCE_DIR}/web/sw.js.in ${CMAKE_CURRENT_LIST_DIR}/WebPageFinish.cmake
  COMMENT "Web page: the service worker and the compressed files"
  VERBATIM)
add_custom_target(amber-page ALL DEPENDS ${amber_page_outputs} ${AMBER_PAGE_DIR}/sw.js)
