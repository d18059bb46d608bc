# Sanitizer builds, each in a build folder of its own:
#   -DCOPPERQUILL_ASAN=ON  AddressSanitizer + UndefinedBehaviorSanitizer
#   -DCOPPERQUILL_TSAN=ON  ThreadSanitizer
# Both work with g++ and clang++. Any report ends the test that caused it.
option(COPPERQUILL_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(COPPERQUILL_TSAN "Build with ThreadSanitizer" OFF)

if(COPPERQUILL_ASAN AND COPPERQUILL_TSAN)
  message(FATAL_ERROR "COPPERQUILL_ASAN and COPPERQUILL_TSAN exclude each other: use two build folders")
endif()

if(COPPERQUILL_ASAN OR COPPERQUILL_TSAN)
  # Light optimisation keeps the instrumented tests quick; line tables are
  # all the reports need.
  add_compile_options(-O1 -g1)
endif()
if(COPPERQUILL_ASAN)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(COPPERQUILL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
