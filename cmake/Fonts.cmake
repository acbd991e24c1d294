# Font tables: the console and Hershey fonts are converted into C++ tables at
# build time by tools/fontgen and compiled into the program.

set(AMBER_CONSOLE_FONT_DIR /usr/share/consolefonts CACHE PATH
    "Directory of the PSF console fonts (Debian package console-setup-linux)")
set(AMBER_HERSHEY_FONT_DIR /usr/share/hershey-fonts CACHE PATH
    "Directory of the Hershey .jhf fonts (Debian package hershey-fonts-data)")

include(${CMAKE_CURRENT_LIST_DIR}/HostTools.cmake)
if(NOT AMBER_HOST_TOOLS)
  find_package(ZLIB REQUIRED)
  file(GLOB AMBER_FONTGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tools/fontgen/*.cpp)
  add_executable(amber_fontgen ${AMBER_FONTGEN_SOURCES})
  target_compile_options(amber_fontgen PRIVATE ${AMBER_WARNINGS})
  target_link_libraries(amber_fontgen PRIVATE ZLIB::ZLIB)
endif()

function(amber_require_font path package)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "Font file ${path} is missing: install the Debian package ${package}")
  endif()
endfunction()

# amber_bitmap_font(<function> <psf file> <declaring header> <namespace> <list>)
# appends the generated source to <list>.
function(amber_bitmap_font function file header space list)
  set(input ${AMBER_CONSOLE_FONT_DIR}/${file})
  set(output ${AMBER_GENERATED_DIR}/font_${function}.cpp)
  amber_require_font(${input} console-setup-linux)
  add_custom_command(
    OUTPUT ${output}
    COMMAND amber_fontgen bitmap ${input} ${function} ${output} ${header} ${space}
    DEPENDS amber_fontgen ${input}
    COMMENT "Converting ${file} into ${function}()"
    VERBATIM)
  set(${list} ${${list}} ${output} PARENT_SCOPE)
endfunction()

# amber_stroke_font(<function> <internal name> <jhf file>)
function(amber_stroke_font function name file)
  set(input ${AMBER_HERSHEY_FONT_DIR}/${file})
  set(output ${AMBER_GENERATED_DIR}/font_${function}.cpp)
  amber_require_font(${input} hershey-fonts-data)
  add_custom_command(
    OUTPUT ${output}
    COMMAND amber_fontgen stroke ${input} ${function} ${name} ${output}
    DEPENDS amber_fontgen ${input}
    COMMENT "Converting ${file} into ${function}()"
    VERBATIM)
  set(AMBER_FONT_SOURCES ${AMBER_FONT_SOURCES} ${output} PARENT_SCOPE)
endfunction()

# The text-mode font is the adapter's character generator (the machine's); the
# others belong to the graphics library.
set(AMBER_MACHINE_FONT_SOURCES "")
amber_bitmap_font(Font8x16 Lat15-VGA16.psf.gz platform/machine/bitmap_font.h amber::machine AMBER_MACHINE_FONT_SOURCES)
set(AMBER_FONT_SOURCES "")
amber_bitmap_font(Font8x8 Lat38-VGA8.psf.gz platform/graph/fonts.h amber::graph AMBER_FONT_SOURCES)
amber_stroke_font(TriplexStrokes TRIP rowmant.jhf)
amber_stroke_font(SmallStrokes LITT rowmans.jhf)
amber_stroke_font(SansStrokes SANS rowmans.jhf)
amber_stroke_font(GothicStrokes GOTH gothiceng.jhf)
