# The unit tests of the Windows build, run under Wine through CTest: each test
# executable is started by the emulator below in a Wine prefix of its own,
# made on first use inside the build folder.
find_package(GTest REQUIRED)
include(GoogleTest)

find_program(CQ_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CQ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CQ_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    COPPERQUILL_BOXES_TO_STDERR=1 ${CQ_WINE})

# The platform layer with what needs nothing beyond it: its own library and
# test program, so the Windows implementations are tested on their own.
file(GLOB CQ_WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/platform/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_library(cq_windows_platform STATIC ${CQ_WINDOWS_PLATFORM_SOURCES}
            ${CMAKE_SOURCE_DIR}/src/updater/file_digest.cpp ${CMAKE_SOURCE_DIR}/src/app/cli.cpp)
target_include_directories(cq_windows_platform PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(cq_windows_platform PUBLIC nlohmann_json::nlohmann_json ${CQ_WINDOWS_SYSTEM_LIBS})

file(GLOB CQ_WINDOWS_ONLY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/*.cpp)
add_executable(windows_platform_tests ${CQ_WINDOWS_ONLY_SOURCES}
               ${CMAKE_SOURCE_DIR}/tests/unit/updater_digest_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/unit/crash_log_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/unit/cli_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/unit/page_bridge_test.cpp
               ${CMAKE_SOURCE_DIR}/tests/api/http_client_test.cpp)
# The HTTP client's tests answer from a loopback cpp-httplib server.
target_link_libraries(windows_platform_tests PRIVATE cq_windows_platform PkgConfig::HTTPLIB
                      GTest::gtest GTest::gtest_main)
target_include_directories(windows_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
# Listing the tests starts Wine, which takes seconds the first time.
gtest_discover_tests(windows_platform_tests DISCOVERY_TIMEOUT 180 PROPERTIES TIMEOUT 120)

# The whole unit suite, once every room compiles for Windows.
option(COPPERQUILL_WINDOWS_UNIT_TESTS "Build the whole unit suite for Windows" OFF)
if(NOT COPPERQUILL_WINDOWS_UNIT_TESTS)
  return()
endif()

# Tests whose subject is Linux itself stay out of this build:
#  spawn_test         fork/exec, /bin/sh and the xdg-open browser start
#  dirs_test          the XDG folders and POSIX file modes
#  backups_test       POSIX file modes (a read-only folder made with chmod)
#  secret_test        the Linux key file (mode 0600, symlinks); DPAPI has its own
set(CQ_LINUX_ONLY_TESTS spawn_test dirs_test backups_test secret_test)
file(GLOB CQ_WINDOWS_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
foreach(t ${CQ_LINUX_ONLY_TESTS} updater_digest_test crash_log_test cli_test page_bridge_test)
  list(FILTER CQ_WINDOWS_UNIT_SOURCES EXCLUDE REGEX ".*/${t}\\.cpp$")
endforeach()

add_executable(windows_unit_tests ${CQ_WINDOWS_UNIT_SOURCES})
target_link_libraries(windows_unit_tests PRIVATE copperquill_lib GTest::gtest GTest::gtest_main)
target_include_directories(windows_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_unit_tests PRIVATE COPPERQUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
gtest_discover_tests(windows_unit_tests DISCOVERY_TIMEOUT 180 PROPERTIES TIMEOUT 120)
