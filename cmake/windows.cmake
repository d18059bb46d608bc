# The libraries of the Windows build, as scripts/windows.sh leaves them in
# COPPERQUILL_WINDOWS_DEPS: headers in include/ (cpp-httplib, nlohmann-json,
# qrencode, xlsxwriter, zint, simdjson, libcsv, libzip, expat), static libraries in lib/. zlib comes from Debian's
# libz-mingw-w64-dev. The imported targets carry the names the Linux build
# gets from pkg-config, so the rest of the build does not tell them apart.
set(COPPERQUILL_WINDOWS_DEPS "" CACHE PATH "Folder with the Windows builds of the libraries")
set(cq_deps "${COPPERQUILL_WINDOWS_DEPS}")
foreach(f include/httplib.h include/nlohmann/json.hpp lib/libqrencode.a lib/libxlsxwriter.a include/zint.h lib/libzint.a
        include/simdjson.h lib/libsimdjson.a include/csv.h lib/libcsv.a include/zip.h lib/libzip.a
        include/expat.h lib/libexpat.a)
  if(NOT EXISTS "${cq_deps}/${f}")
    message(FATAL_ERROR "COPPERQUILL_WINDOWS_DEPS (${cq_deps}) lacks ${f}: build with scripts/windows.sh")
  endif()
endforeach()
find_library(CQ_WINDOWS_ZLIB NAMES libz.a REQUIRED)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include")
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include" INTERFACE_LINK_LIBRARIES "ws2_32")
add_library(PkgConfig::QRENCODE STATIC IMPORTED)
set_target_properties(PkgConfig::QRENCODE PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libqrencode.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include")
add_library(PkgConfig::XLSXWRITER STATIC IMPORTED)
set_target_properties(PkgConfig::XLSXWRITER PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libxlsxwriter.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include"
  INTERFACE_LINK_LIBRARIES "${CQ_WINDOWS_ZLIB}")

add_library(Zint::Zint STATIC IMPORTED)
set_target_properties(Zint::Zint PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libzint.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include")

add_library(simdjson::simdjson STATIC IMPORTED)
set_target_properties(simdjson::simdjson PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libsimdjson.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include")

# The sheet readers of the master import, static: their headers are told so.
add_library(PkgConfig::EXPAT STATIC IMPORTED)
set_target_properties(PkgConfig::EXPAT PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libexpat.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS XML_STATIC)
add_library(PkgConfig::LIBZIP STATIC IMPORTED)
set_target_properties(PkgConfig::LIBZIP PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libzip.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include"
  INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC INTERFACE_LINK_LIBRARIES "${CQ_WINDOWS_ZLIB};bcrypt;advapi32")
add_library(CQ::CSV STATIC IMPORTED)
set_target_properties(CQ::CSV PROPERTIES
  IMPORTED_LOCATION "${cq_deps}/lib/libcsv.a" INTERFACE_INCLUDE_DIRECTORIES "${cq_deps}/include")

# The Windows facilities the platform layer uses.
set(CQ_WINDOWS_SYSTEM_LIBS ws2_32 winhttp bcrypt crypt32 shell32 user32 ole32 advapi32)

# UTF-16 Windows calls throughout; 64-bit file offsets; Windows 10 and later;
# the C library's thread-safe time calls (localtime_r, gmtime_r).
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        _FILE_OFFSET_BITS=64 _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# The C and C++ runtimes go into each executable: one file to install, and
# tests that run under Wine without a search for DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
