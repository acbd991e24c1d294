# The run directory: the demo with every file it finds beside it when it runs
# (its data files, the picture viewer as orbix.dat and the command
# interpreter COMMAND). The demo renames the viewer while it runs, so it is
# always run from here, never from the source tree.
#
#   cd build/run && COMSPEC=$PWD/COMMAND ./amber-horizon
#
# Included from the build, this file defines the targets; run with -P it does
# the build-time staging (AMBER_STAGE=run-dir).

if(CMAKE_SCRIPT_MODE_FILE)
  if(AMBER_STAGE STREQUAL "run-dir")
    file(MAKE_DIRECTORY ${RUN_DIR})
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
    # The viewer's pictures are part of it now; pictures staged by older builds go.
    file(REMOVE_RECURSE ${RUN_DIR}/pictures)
  else()
    message(FATAL_ERROR "RunDir.cmake: unknown AMBER_STAGE '${AMBER_STAGE}'")
  endif()
  return()
endif()

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Viewer.cmake)

set(AMBER_RUN_DIR ${CMAKE_BINARY_DIR}/run)
# Always out of date: every build stages anew, so data files made by other
# steps of the build are picked up whenever they appear.
add_custom_target(run-dir ALL
  COMMAND ${CMAKE_COMMAND} -DAMBER_STAGE=run-dir -DRUN_DIR=${AMBER_RUN_DIR}
          -DPROGRAM=$<TARGET_FILE:amber-horizon> -DVIEWER=$<TARGET_FILE:orbix-viewer>
          -DCOMMAND_SCRIPT=${CMAKE_SOURCE_DIR}/data/command.sh -DDATA_DIR=${CMAKE_BINARY_DIR}/data
          -P ${CMAKE_CURRENT_LIST_FILE}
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
  foreach(tests IN ITEMS amber_tests amber_wall_clock_tests)
    if(TARGET ${tests})
      target_compile_definitions(${tests} PRIVATE AMBER_RUN_DIR="${AMBER_RUN_DIR}")
      add_dependencies(${tests} run-dir)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL amber_wire_run_dir)
