# The run directory: the demo with every file it finds beside it when it runs
# (its data files, the picture viewer as orbix.dat, the command interpreter
# COMMAND and the viewer's pictures). The demo renames the viewer while it
# runs, so it is always run from here, never from the source tree.
#
#   cd build/run && COMSPEC=$PWD/COMMAND ./amber-horizon
#
# Included from the build, this file defines the targets; run with -P it does
# the build-time steps (AMBER_STAGE=stills or AMBER_STAGE=run-dir).

if(CMAKE_SCRIPT_MODE_FILE)
  if(AMBER_STAGE STREQUAL "stills")
    # Stills of the demo's scenes for the picture viewer, taken from a headless
    # run in a scratch directory. Without them the viewer still has pictures
    # of its own, so a failed run only warns.
    file(REMOVE_RECURSE ${STILLS_DIR})
    set(work ${STILLS_DIR}/work)
    file(MAKE_DIRECTORY ${work})
    file(GLOB data_files ${DATA_DIR}/*)
    if(data_files)
      file(COPY ${data_files} DESTINATION ${work})
    endif()
    string(REPLACE "," ";" times "${TIMES}")
    set(args "")
    set(index 0)
    foreach(ms IN LISTS times)
      math(EXPR index "${index} + 1")
      string(LENGTH "${index}" digits)
      set(prefix "${index}")
      if(digits EQUAL 1)
        set(prefix "0${index}")
      endif()
      list(APPEND args --screenshot-at "${ms}:${STILLS_DIR}/${prefix}-scene-at-${ms}ms.png")
    endforeach()
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env --unset=COMSPEC ${PROGRAM} --headless --seed 1 ${args}
      WORKING_DIRECTORY ${work}
      RESULT_VARIABLE result
      OUTPUT_QUIET
      ERROR_VARIABLE errors
      TIMEOUT 600)
    file(REMOVE_RECURSE ${work})
    file(GLOB stills ${STILLS_DIR}/*.png)
    if(NOT result EQUAL 0 OR NOT stills)
      message(WARNING "No stills of the demo (${result}): the viewer will show its own pictures.\n${errors}")
      file(REMOVE ${stills})
    endif()
    file(TOUCH ${STILLS_DIR}/stamp)
  elseif(AMBER_STAGE STREQUAL "run-dir")
    file(MAKE_DIRECTORY ${RUN_DIR} ${RUN_DIR}/pictures)
    configure_file(${PROGRAM} ${RUN_DIR}/amber-horizon COPYONLY)
    configure_file(${VIEWER} ${RUN_DIR}/orbix.dat COPYONLY)
    configure_file(${COMMAND_SCRIPT} ${RUN_DIR}/COMMAND COPYONLY)
    file(CHMOD ${RUN_DIR}/COMMAND
      PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    # A run stopped during the interlude leaves the viewer under its other name.
    file(REMOVE ${RUN_DIR}/gifs.exe)
    file(GLOB data_files LIST_DIRECTORIES true ${DATA_DIR}/*)
    if(data_files)
      file(COPY ${data_files} DESTINATION ${RUN_DIR})
    endif()
    file(GLOB old_pictures ${RUN_DIR}/pictures/*.png)
    if(old_pictures)
      file(REMOVE ${old_pictures})
    endif()
    file(GLOB stills ${STILLS_DIR}/*.png)
    if(stills)
      file(COPY ${stills} DESTINATION ${RUN_DIR}/pictures)
    endif()
  else()
    message(FATAL_ERROR "RunDir.cmake: unknown AMBER_STAGE '${AMBER_STAGE}'")
  endif()
  return()
endif()

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Viewer.cmake)

set(AMBER_RUN_DIR ${CMAKE_BINARY_DIR}/run)
set(AMBER_STILLS_DIR ${CMAKE_BINARY_DIR}/stills)
option(AMBER_RENDER_STILLS "Render stills of the demo for the picture viewer at build time" ON)
set(AMBER_STILL_TIMES "33000,53000,58000,64000,78000"
  CACHE STRING "Virtual times (ms, comma-separated) of the demo stills the picture viewer shows")

set(amber_run_dir_depends "")
if(AMBER_RENDER_STILLS)
  add_custom_command(
    OUTPUT ${AMBER_STILLS_DIR}/stamp
    COMMAND ${CMAKE_COMMAND} -DAMBER_STAGE=stills -DPROGRAM=$<TARGET_FILE:amber-horizon>
            -DSTILLS_DIR=${AMBER_STILLS_DIR} -DDATA_DIR=${CMAKE_BINARY_DIR}/data -DTIMES=${AMBER_STILL_TIMES}
            -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS amber-horizon ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Rendering stills of the demo for the picture viewer"
    VERBATIM)
  list(APPEND amber_run_dir_depends ${AMBER_STILLS_DIR}/stamp)
endif()

# Always out of date: every build stages anew, so data files made by other
# steps of the build are picked up whenever they appear.
add_custom_target(run-dir ALL
  COMMAND ${CMAKE_COMMAND} -DAMBER_STAGE=run-dir -DRUN_DIR=${AMBER_RUN_DIR}
          -DPROGRAM=$<TARGET_FILE:amber-horizon> -DVIEWER=$<TARGET_FILE:orbix-viewer>
          -DCOMMAND_SCRIPT=${CMAKE_SOURCE_DIR}/data/command.sh -DDATA_DIR=${CMAKE_BINARY_DIR}/data
          -DSTILLS_DIR=${AMBER_STILLS_DIR}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${amber_run_dir_depends}
  COMMENT "Staging the run directory ${AMBER_RUN_DIR}"
  VERBATIM)
add_dependencies(run-dir amber-horizon orbix-viewer)

# At the end of the configuration, when every target exists: the steps that
# make files for the data directory (listed in the global property
# AMBER_DATA_TARGETS) come before the staging, and the tests know the run
# directory and get it built.
function(amber_wire_run_dir)
  get_property(data_targets GLOBAL PROPERTY AMBER_DATA_TARGETS)
  foreach(t IN LISTS data_targets)
    if(TARGET ${t})
      add_dependencies(run-dir ${t})
    endif()
  endforeach()
  if(TARGET amber_tests)
    target_compile_definitions(amber_tests PRIVATE AMBER_RUN_DIR="${AMBER_RUN_DIR}")
    add_dependencies(amber_tests run-dir)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL amber_wire_run_dir)
