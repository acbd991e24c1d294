# The demo's instrument file DOCGUTFZ.SBI, built from its readable description
# by tools/instrument and written to ${CMAKE_BINARY_DIR}/data beside the other
# files the demo finds when it runs.

include(${CMAKE_CURRENT_LIST_DIR}/HostTools.cmake)
if(NOT AMBER_HOST_TOOLS)
  add_executable(amber_make_sbi
    ${CMAKE_CURRENT_LIST_DIR}/../tools/instrument/make_sbi.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tools/instrument/sbi_patch.cpp)
  target_compile_options(amber_make_sbi PRIVATE ${AMBER_WARNINGS})
endif()

set(AMBER_INSTRUMENT_DESCRIPTION ${CMAKE_CURRENT_LIST_DIR}/../tools/instrument/docgutfz.txt)
set(AMBER_INSTRUMENT_FILE ${CMAKE_BINARY_DIR}/data/DOCGUTFZ.SBI)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/data)
add_custom_command(
  OUTPUT ${AMBER_INSTRUMENT_FILE}
  COMMAND amber_make_sbi ${AMBER_INSTRUMENT_DESCRIPTION} ${AMBER_INSTRUMENT_FILE}
  DEPENDS amber_make_sbi ${AMBER_INSTRUMENT_DESCRIPTION}
  COMMENT "Building the instrument file DOCGUTFZ.SBI"
  VERBATIM)
# Listed with the core's sources (it compiles to nothing) so that anything
# linking the core, the tests included, finds the file built. (Only one target
# may own the rule, or parallel builds would race on it.)
list(APPEND AMBER_GENERATED_SOURCES ${AMBER_INSTRUMENT_FILE})
