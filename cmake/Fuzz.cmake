# Fuzz targets (fuzz/*_fuzz.cpp) with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Off unless AMBER_FUZZ is on, which needs clang:
#
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DAMBER_FUZZ=ON \
#         -DAMBER_BUILD_TESTS=OFF -DAMBER_BUILD_BENCH=OFF
#
# (scripts/fuzz.sh does that). The library code the targets call (the layers
# below the window, AMBER_CORE_LAYERS) gets libFuzzer's coverage instrumentation and the sanitizers; each target
# links libFuzzer's main. The targets are defined once the whole build is
# known, so this file may be included anywhere in the top-level CMakeLists.
include_guard(GLOBAL)

option(AMBER_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

if(AMBER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "AMBER_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(AMBER_SANITIZE)
    message(FATAL_ERROR "AMBER_FUZZ brings its own sanitizers: leave AMBER_SANITIZE off")
  endif()

  # Vectors tell AddressSanitizer where their elements end, so that a write
  # past the end but within the capacity is caught too; the standard
  # library checks its preconditions (indexes, pop_back of an empty string).
  set(AMBER_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
      -D_GLIBCXX_SANITIZE_VECTOR=1 -D_GLIBCXX_ASSERTIONS)

  function(amber_fuzz_targets)
    set(ignore -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/fuzz/coverage_ignorelist.txt)
    foreach(layer ${AMBER_CORE_LAYERS})
      target_compile_options(${layer} PRIVATE -fsanitize=fuzzer-no-link ${AMBER_FUZZ_FLAGS} ${ignore})
      target_link_options(${layer} PUBLIC -fsanitize=address,undefined)
    endforeach()
    file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
    foreach(src ${fuzz_sources})
      get_filename_component(name ${src} NAME_WE)
      add_executable(${name} ${src})
      target_compile_options(${name} PRIVATE ${AMBER_WARNINGS} -fsanitize=fuzzer ${AMBER_FUZZ_FLAGS} ${ignore})
      target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
      target_link_libraries(${name} PRIVATE amber_demo amber_outputs amber_session)
      set_property(GLOBAL APPEND PROPERTY AMBER_FUZZ_TARGETS ${name})
    endforeach()
    get_property(targets GLOBAL PROPERTY AMBER_FUZZ_TARGETS)
    add_custom_target(fuzz-targets DEPENDS ${targets})
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL amber_fuzz_targets)
endif()
