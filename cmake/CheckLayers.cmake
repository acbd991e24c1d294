# Build-time check of the layering: every file of src/ may include only the
# headers of its own layer and of the layers below it, and only the host's
# window may include SDL (or X11). Run by the build before anything is compiled
# (cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P CheckLayers.cmake); a wrong
# include fails the build with the file, the line and the rule.
#
# Layers, bottom to top (each may include those before it):
#   posix     platform/posix       the host system's services (spawn): seen by
#                                  every layer but the demo
#   machine   platform/machine     the emulated PC's hardware
#   graph     platform/graph       the graphics library
#   runtime   platform/runtime     the DOS-like runtime
#   pc        platform/emulated_pc the PC that assembles them
#   demo      driver scenes screens sound: only the facades of the platform
#   host      platform/host        common <- outputs, common <- window, common <- web
#   session   session              above the demo and host common; reaches
#                                  front-ends and outputs through host common
#   program   main.cpp web_main.cpp in_page_programs.*

cmake_minimum_required(VERSION 3.20)

# The layer a path under src/ belongs to.
function(layer_of path out)
  if(path MATCHES "^platform/posix/")
    set(l posix)
  elseif(path MATCHES "^platform/machine/")
    set(l machine)
  elseif(path MATCHES "^platform/graph/")
    set(l graph)
  elseif(path MATCHES "^platform/runtime/")
    set(l runtime)
  elseif(path MATCHES "^platform/emulated_pc\\.")
    set(l pc)
  elseif(path MATCHES "^(driver|scenes|screens|sound)/")
    set(l demo)
  elseif(path MATCHES "^platform/host/common/")
    set(l host_common)
  elseif(path MATCHES "^platform/host/outputs/")
    set(l host_outputs)
  elseif(path MATCHES "^platform/host/window/")
    set(l host_window)
  elseif(path MATCHES "^platform/host/web/")
    set(l host_web)
  elseif(path MATCHES "^session/")
    set(l session)
  else()
    set(l program)
  endif()
  set(${out} ${l} PARENT_SCOPE)
endfunction()

# What each layer may include (besides its own files).
set(allowed_posix "")
set(allowed_machine posix)
set(allowed_graph posix machine)
set(allowed_runtime posix machine graph)
set(allowed_pc posix machine graph runtime)
set(allowed_demo facade)
set(allowed_host_common posix machine graph runtime pc)
set(allowed_host_outputs posix machine graph runtime pc host_common)
set(allowed_host_window posix machine graph runtime pc host_common)
set(allowed_host_web posix machine graph runtime pc host_common)
set(allowed_session posix machine graph runtime pc demo host_common facade)
set(allowed_program posix machine graph runtime pc demo host_common host_outputs host_window host_web session facade)

# The headers of the platform that the demo's procedural code may see.
set(facades "platform/graph/graph.h" "platform/runtime/runtime.h")

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
set(problems "")
foreach(file IN LISTS sources)
  layer_of(${file} from)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      set(target ${CMAKE_MATCH_1})
    else()
      continue()
    endif()
    # SDL, and the display system under it, belong to the window alone.
    if(target MATCHES "^SDL2?[/_.]" OR target MATCHES "^SDL\\.h$" OR target MATCHES "^X11/")
      if(NOT from STREQUAL "host_window")
        list(APPEND problems "${file}: includes <${target}>, but only platform/host/window may use SDL or X11")
      endif()
      continue()
    endif()
    if(NOT EXISTS ${SOURCE_DIR}/${target})
      continue()  # a system or generated header
    endif()
    layer_of(${target} to)
    if(to STREQUAL from)
      continue()
    endif()
    set(ok FALSE)
    foreach(allowed IN LISTS allowed_${from})
      if(allowed STREQUAL to)
        set(ok TRUE)
      elseif(allowed STREQUAL "facade" AND target IN_LIST facades)
        set(ok TRUE)
      endif()
    endforeach()
    if(NOT ok)
      list(APPEND problems "${file}: includes \"${target}\" (layer ${to}), which layer ${from} may not see")
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}\n(see docs/contributing.md, \"Layers\")")
endif()
file(TOUCH ${STAMP})
