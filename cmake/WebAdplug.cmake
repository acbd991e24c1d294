# The FM chip of the web build: AdPlug's two emulators (MAME's YM3812 and
# Nuked OPL3), compiled from the sources of Debian's adplug package, the same
# version the native build links as libadplug. scripts/build-web.sh fetches and
# unpacks that package in the build tree and names its src/ directory here;
# nothing of it is kept in the repository.
include_guard(GLOBAL)

set(AMBER_ADPLUG_SOURCE_DIR "" CACHE PATH "src/ of AdPlug's unpacked Debian source package")
foreach(file fmopl.c fmopl.h nukedopl.c nukedopl.h)
  if(NOT EXISTS ${AMBER_ADPLUG_SOURCE_DIR}/${file})
    message(FATAL_ERROR "AdPlug's ${file} is not in AMBER_ADPLUG_SOURCE_DIR (\"${AMBER_ADPLUG_SOURCE_DIR}\"): "
                        "scripts/build-web.sh fetches Debian's source package and sets it")
  endif()
endforeach()

enable_language(C)

# The headers where the machine's FM chip looks for them, <adplug/...>.
set(amber_adplug_include ${CMAKE_BINARY_DIR}/adplug-include)
foreach(header fmopl.h nukedopl.h)
  configure_file(${AMBER_ADPLUG_SOURCE_DIR}/${header} ${amber_adplug_include}/adplug/${header} COPYONLY)
endforeach()

add_library(amber_adplug_cores STATIC ${AMBER_ADPLUG_SOURCE_DIR}/fmopl.c ${AMBER_ADPLUG_SOURCE_DIR}/nukedopl.c)
# As AdPlug's own build compiles them.
target_compile_definitions(amber_adplug_cores PRIVATE stricmp=strcasecmp)
target_include_directories(amber_adplug_cores SYSTEM PUBLIC ${amber_adplug_include})
