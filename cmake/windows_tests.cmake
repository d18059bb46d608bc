# The unit tests of the Windows build, run under Wine through CTest: each test
# executable is started by the emulator below in a Wine prefix of its own,
# made on first use inside the build folder. COPPERQUILL_TESTS_UNDER_WINE
# tells the few tests whose time bounds Wine's WinHTTP does not keep.
find_package(GTest REQUIRED)
include(GoogleTest)

find_program(CQ_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(CQ_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${CQ_WINE_PREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
    COPPERQUILL_BOXES_TO_STDERR=1 COPPERQUILL_TESTS_UNDER_WINE=1 ${CQ_WINE})

# The platform layer with what needs nothing beyond it: its own library and
# test program, so the Windows implementations are tested on their own.
file(GLOB CQ_WINDOWS_PLATFORM_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/platform/*.cpp ${CMAKE_SOURCE_DIR}/src/platform/windows/*.cpp)
add_library(cq_windows_platform STATIC ${CQ_WINDOWS_PLATFORM_SOURCES}
            ${CMAKE_SOURCE_DIR}/src/updater/file_digest.cpp ${CMAKE_SOURCE_DIR}/src/app/cli.cpp)
target_include_directories(cq_windows_platform PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(cq_windows_platform PUBLIC nlohmann_json::nlohmann_json ${CQ_WINDOWS_SYSTEM_LIBS})
target_compile_definitions(cq_windows_platform PRIVATE
  COPPERQUILL_WEBVIEW2_DOWNLOAD_URL="${COPPERQUILL_WEBVIEW2_DOWNLOAD_URL}")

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

# The signing key the tests make for their update servers (BCrypt).
set(CQ_TEST_SIGNER_SOURCES ${CMAKE_SOURCE_DIR}/tests/support/update_signer_common.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/windows/update_signer.cpp)

# The whole unit suite.
# Tests whose subject is Linux itself stay out of this build:
#  spawn_test         fork/exec, /bin/sh and the xdg-open browser start
#  dirs_test          the XDG folders and POSIX file modes
#  backups_test       POSIX file modes (a read-only folder made with chmod)
#  secret_test        the Linux key file (mode 0600, symlinks); DPAPI has its own
#  private_folder_test POSIX modes, owners and symbolic links; the Windows rules
#                     have their own test in tests/windows/
#  folder_lock_test   the folder's flock, and files deleted under it; the
#                     Windows lock has its own (tests/windows)
set(CQ_LINUX_ONLY_TESTS spawn_test dirs_test backups_test secret_test private_folder_test folder_lock_test)
file(GLOB CQ_WINDOWS_UNIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
foreach(t ${CQ_LINUX_ONLY_TESTS} updater_digest_test crash_log_test cli_test page_bridge_test)
  list(FILTER CQ_WINDOWS_UNIT_SOURCES EXCLUDE REGEX ".*/${t}\\.cpp$")
endforeach()

add_executable(windows_unit_tests ${CQ_WINDOWS_UNIT_SOURCES} ${CQ_TEST_SIGNER_SOURCES})
# The spreadsheet tests read the written workbooks, zip archives, with zlib.
target_link_libraries(windows_unit_tests PRIVATE copperquill_lib ${CQ_WINDOWS_ZLIB} GTest::gtest GTest::gtest_main)
target_include_directories(windows_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_unit_tests PRIVATE COPPERQUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# Test code is compiled lightly optimised: much quicker to build, and the
# code under test (copperquill_lib) keeps the release build's optimisation.
target_compile_options(windows_unit_tests PRIVATE -O1)
# One Wine start for the whole suite: starting Wine for each of its hundreds
# of cases would take longer than the cases themselves. A failing case is
# named in the output (ctest --output-on-failure).
add_test(NAME WindowsUnitSuite COMMAND windows_unit_tests)
set_tests_properties(WindowsUnitSuite PROPERTIES TIMEOUT 900)

# The API suite: the route table and the real server on loopback.
#  program_test     starts the Linux program with fork/exec; the Windows
#  program_token_test  program has its own test in tests/windows/program/
#  http_client_test already part of windows_platform_tests
file(GLOB CQ_WINDOWS_API_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/api/*.cpp)
list(FILTER CQ_WINDOWS_API_SOURCES EXCLUDE REGEX ".*/(program_test|program_token_test|http_client_test)\\.cpp$")
add_executable(windows_api_tests ${CQ_WINDOWS_API_SOURCES} ${CQ_TEST_SIGNER_SOURCES})
target_link_libraries(windows_api_tests PRIVATE copperquill_lib PkgConfig::HTTPLIB GTest::gtest GTest::gtest_main)
target_include_directories(windows_api_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_api_tests PRIVATE COPPERQUILL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_compile_options(windows_api_tests PRIVATE -O1)
add_test(NAME WindowsApiSuite COMMAND windows_api_tests)
set_tests_properties(WindowsApiSuite PROPERTIES TIMEOUT 900)

# copperquill.exe itself, started by a test program under Wine; the path is
# given as Wine sees it (its Z: drive is this machine's root).
string(REPLACE "/" "\\\\" CQ_EXE_WINE_PATH "Z:${CMAKE_BINARY_DIR}/copperquill.exe")
add_executable(windows_program_tests ${CMAKE_SOURCE_DIR}/tests/windows/program/program_test.cpp)
target_link_libraries(windows_program_tests PRIVATE copperquill_lib GTest::gtest GTest::gtest_main)
target_include_directories(windows_program_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_program_tests PRIVATE COPPERQUILL_EXE="${CQ_EXE_WINE_PATH}")
add_dependencies(windows_program_tests copperquill)
gtest_discover_tests(windows_program_tests DISCOVERY_TIMEOUT 180 PROPERTIES TIMEOUT 180)

# The desktop tests, run under Xvfb by tests/windows/desktop_test.sh:
#  WindowsWindow  copperquill.exe started with its window takes the
#                 missing-runtime path (Wine has no WebView2 runtime)
#  WindowsPromptBox  the box behind the page's prompt()
#  WindowsUpdate  check (the manifest signed with a key the test makes, which
#                 copperquill_test_host.exe is given), download, SHA-256 and
#                 the silent install through the command shell against a
#                 loopback update server, then the installed program (the
#                 release program, from the package) started; the package is
#                 this build's MSI labelled one major version higher
find_program(CQ_XVFB_RUN xvfb-run REQUIRED)
find_program(CQ_WIXL wixl REQUIRED)
math(EXPR cq_next_major "${PROJECT_VERSION_MAJOR} + 1")
set(CQ_UPDATE_VERSION "${cq_next_major}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(CQ_UPDATE_DIR ${CMAKE_BINARY_DIR}/update-test)
set(CQ_UPDATE_MSI ${CQ_UPDATE_DIR}/Copperquill-Setup-${CQ_UPDATE_VERSION}.msi)
file(MAKE_DIRECTORY ${CQ_UPDATE_DIR})
add_custom_command(OUTPUT ${CQ_UPDATE_MSI}
  COMMAND ${CMAKE_STRIP} -o ${CQ_UPDATE_DIR}/copperquill.exe $<TARGET_FILE:copperquill>
  COMMAND ${CQ_WIXL} -a x64 -D Version=${CQ_UPDATE_VERSION} -D Exe=copperquill.exe -o ${CQ_UPDATE_MSI}
          ${CMAKE_SOURCE_DIR}/packaging/windows/copperquill.wxs
  WORKING_DIRECTORY ${CQ_UPDATE_DIR}
  DEPENDS copperquill ${CMAKE_SOURCE_DIR}/packaging/windows/copperquill.wxs)
add_custom_target(cq_update_package DEPENDS ${CQ_UPDATE_MSI})
# Wine has no timeout.exe, which the install command waits with.
add_executable(cq_timeout_standin ${CMAKE_SOURCE_DIR}/tests/windows/desktop/timeout_standin.cpp)
set_target_properties(cq_timeout_standin PROPERTIES OUTPUT_NAME timeout
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/standins)
string(REPLACE "/" "\\\\" CQ_UPDATE_MSI_WINE_PATH "Z:${CQ_UPDATE_MSI}")
# The program with the update key taken from COPPERQUILL_TEST_UPDATE_KEY
# (tests/support/test_host_main.cpp); never packaged.
add_executable(copperquill_test_host ${CMAKE_SOURCE_DIR}/tests/support/test_host_main.cpp)
target_link_libraries(copperquill_test_host PRIVATE copperquill_lib)
set_target_properties(copperquill_test_host PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
string(REPLACE "/" "\\\\" CQ_TEST_HOST_WINE_PATH "Z:${CMAKE_BINARY_DIR}/copperquill_test_host.exe")
string(REPLACE "/" "\\\\" CQ_STANDINS_WINE_PATH "Z:${CMAKE_BINARY_DIR}/standins")

file(GLOB CQ_WINDOWS_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/windows/desktop/*_test.cpp)
add_executable(windows_desktop_tests ${CQ_WINDOWS_DESKTOP_SOURCES} ${CQ_TEST_SIGNER_SOURCES})
target_link_libraries(windows_desktop_tests PRIVATE copperquill_lib PkgConfig::HTTPLIB GTest::gtest GTest::gtest_main)
target_include_directories(windows_desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(windows_desktop_tests PRIVATE COPPERQUILL_EXE="${CQ_EXE_WINE_PATH}"
  COPPERQUILL_TEST_HOST_EXE="${CQ_TEST_HOST_WINE_PATH}"
  COPPERQUILL_UPDATE_PACKAGE="${CQ_UPDATE_MSI_WINE_PATH}" COPPERQUILL_UPDATE_VERSION="${CQ_UPDATE_VERSION}"
  COPPERQUILL_STANDINS="${CQ_STANDINS_WINE_PATH}")
target_compile_options(windows_desktop_tests PRIVATE -O1)
add_dependencies(windows_desktop_tests copperquill copperquill_test_host cq_update_package cq_timeout_standin)
foreach(suite WindowsWindow WindowsPromptBox WindowsUpdate)
  add_test(NAME ${suite}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/desktop_test.sh ${CQ_WINE} ${CQ_WINE_PREFIX}-desktop
                   $<TARGET_FILE:windows_desktop_tests> ${CMAKE_BINARY_DIR}/desktop-test-${suite}
                   --gtest_filter=${suite}.*)
endforeach()
# One at a time, in a Wine prefix of their own (see desktop_test.sh).
set_tests_properties(WindowsWindow WindowsPromptBox PROPERTIES TIMEOUT 420 RESOURCE_LOCK wine-desktop)
set_tests_properties(WindowsUpdate PROPERTIES TIMEOUT 620 RESOURCE_LOCK wine-desktop)

# The shipped program is a GUI one (no console window at a Start-menu start).
add_test(NAME WindowsExecutable.IsAGuiProgram
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/pe_subsystem.sh $<TARGET_FILE:copperquill> 2)

# The installer: built from the program for this test, then installed,
# upgraded and removed by Wine's msiexec in the tests' Wine prefix.
add_test(NAME WindowsInstaller.InstallUpgradeUninstall
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/msi_test.sh ${CQ_WINE} ${CQ_WINE_PREFIX}
                 $<TARGET_FILE:copperquill> ${CMAKE_SOURCE_DIR}/packaging/windows/copperquill.wxs
                 ${PROJECT_VERSION} ${CMAKE_BINARY_DIR}/msi-test)
set_tests_properties(WindowsInstaller.InstallUpgradeUninstall PROPERTIES TIMEOUT 400)
