# libFuzzer targets (clang only): -DCOPPERQUILL_FUZZ=ON, best together with
# -DCOPPERQUILL_ASAN=ON so one build folder serves the sanitizer test run and
# the fuzzers. The library gets coverage instrumentation; the targets are in
# tests/fuzz.
option(COPPERQUILL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(COPPERQUILL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "COPPERQUILL_FUZZ needs clang: -DCMAKE_CXX_COMPILER=clang++")
  endif()
  target_compile_options(copperquill_lib PRIVATE -fsanitize=fuzzer-no-link)
  add_subdirectory(tests/fuzz)
endif()
