#!/usr/bin/env bash
# Cross-builds Copperquill for 64-bit Windows on Debian 12: copperquill.exe
# (one static executable) and its per-user installer, Copperquill-Setup-<version>.msi,
# in build-windows/.
#
# The libraries are built from Debian's own source packages (apt-get source;
# Debian's deb-src lines are added when missing) with mingw-w64, once per
# source version, into build-windows/deps-<versions>/; zlib is Debian's
# libz-mingw-w64-dev. Nothing of them is kept in the repository.
#
#   WINDOWS_BUILD_DIR  the build folder (default build-windows)
#   WINDOWS_TESTS=1    also builds the tests (platform, unit, API, the program and the
#                      installer), to run under Wine with
#                      ctest --test-dir build-windows
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
WIN_BUILD="${WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
TOOLCHAIN="$ROOT/cmake/mingw-w64.cmake"
JOBS="${JOBS:-$(nproc)}"

# The cross compiler, this machine's compiler for the front-end embedder the
# build runs, Wine for the tests, wixl for the installer, zlib for Windows,
# dpkg-dev to unpack source packages, the JSON and test headers the build
# shares with the Linux one, Node.js for the npm packages the page carries
# (compiled into the program), and Xvfb for the window's test.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++ make wine64 wixl msitools libz-mingw-w64-dev dpkg-dev
  nlohmann-json3-dev googletest cmake ccache nodejs npm xvfb xauth)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian's images often list only binary packages; apt-get source needs the
# deb-src lines of the same archives.
ensure_source_lists() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  echo "Adding Debian's source package lists"
  local sources=/etc/apt/sources.list.d/debian.sources
  if [ -f "$sources" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$sources" | as_root tee /etc/apt/sources.list.d/copperquill-deb-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/copperquill-deb-src.list >/dev/null
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

source_version() {  # <source package>
  apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n1
}

# Unpacks a source package into <dir>/src with Debian's patches applied. When
# the archive lacks the Debian part but has the upstream tarball (apt checked
# its hash), the upstream source is used and said so.
fetch_source() {  # <source package> <dir>
  local pkg="$1" dir="$2"
  rm -rf "$dir" && mkdir -p "$dir/apt"
  if (cd "$dir/apt" && apt-get source -q --only-source "$pkg" >"$dir/apt.log" 2>&1); then
    local tree
    tree="$(find "$dir/apt" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    mv "$tree" "$dir/src"
    return 0
  fi
  local orig
  orig="$(find "$dir/apt" -maxdepth 1 -name "${pkg}_*.orig.tar.*" | head -n1)"
  if [ -z "$orig" ]; then
    cat "$dir/apt.log" >&2
    echo "apt-get source $pkg failed" >&2
    return 1
  fi
  echo "note: $pkg: the archive has no Debian part of this version; building the upstream source"
  mkdir -p "$dir/src"
  tar -xf "$orig" -C "$dir/src" --strip-components=1
}

cmake_for_windows() {  # <source> <build> <prefix> [options...]
  local src="$1" bld="$2" prefix="$3"
  shift 3
  cmake -S "$src" -B "$bld" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >"$bld.log" 2>&1 || { cat "$bld.log" >&2; return 1; }
  cmake --build "$bld" -j"$JOBS" >>"$bld.log" 2>&1 || { tail -n 40 "$bld.log" >&2; return 1; }
  cmake --install "$bld" >>"$bld.log" 2>&1
}

build_dependencies() {
  local httplib_v qrencode_v xlsx_v zint_v zlib_v gtest_v key
  httplib_v="$(source_version cpp-httplib)"
  qrencode_v="$(source_version qrencode)"
  xlsx_v="$(source_version libxlsxwriter)"
  zint_v="$(source_version zint)"
  zlib_v="$(dpkg-query -W -f '${Version}' libz-mingw-w64-dev)"
  gtest_v="$(dpkg-query -W -f '${Version}' googletest)"
  if [ -z "$httplib_v" ] || [ -z "$qrencode_v" ] || [ -z "$xlsx_v" ] || [ -z "$zint_v" ]; then
    echo "apt-cache knows no source version of cpp-httplib, qrencode, libxlsxwriter or zint" >&2
    return 1
  fi
  key="httplib-${httplib_v}_qrencode-${qrencode_v}_xlsxwriter-${xlsx_v}_zint-${zint_v}_zlib-${zlib_v}_gtest-${gtest_v}"
  DEPS="$WIN_BUILD/deps-${key//[^A-Za-z0-9._-]/_}"
  [ -f "$DEPS/complete" ] && return 0

  echo "Building the libraries for Windows into $DEPS"
  local work="$WIN_BUILD/dep-sources"
  rm -rf "$DEPS" "$work"
  mkdir -p "$DEPS/include" "$work"

  fetch_source cpp-httplib "$work/httplib"
  cp "$work/httplib/src/httplib.h" "$DEPS/include/"
  cp -r /usr/include/nlohmann "$DEPS/include/"

  fetch_source qrencode "$work/qrencode"
  cmake_for_windows "$work/qrencode/src" "$work/qrencode/build" "$DEPS" -DWITH_TOOLS=OFF -DWITH_TESTS=OFF

  fetch_source libxlsxwriter "$work/xlsxwriter"
  cmake_for_windows "$work/xlsxwriter/src" "$work/xlsxwriter/build" "$DEPS" -DBUILD_TESTS=OFF \
    -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF -DZLIB_ROOT=/usr/x86_64-w64-mingw32

  # libzint (product barcodes), static, without its PNG output or its Qt
  # front end.
  fetch_source zint "$work/zint"
  cmake_for_windows "$work/zint/src" "$work/zint/build" "$DEPS" -DZINT_STATIC=ON -DZINT_USE_PNG=OFF \
    -DZINT_USE_QT=OFF -DZINT_TEST=OFF -DZINT_UNINSTALL=OFF

  # GoogleTest for the tests run under Wine, from Debian's googletest sources.
  cmake_for_windows /usr/src/googletest "$work/googletest" "$DEPS" -DINSTALL_GTEST=ON -DBUILD_GMOCK=OFF

  # Some projects install into lib64/ or name the library differently.
  [ -d "$DEPS/lib" ] || mkdir -p "$DEPS/lib"
  find "$DEPS" -name 'libqrencode*.a' -not -path "$DEPS/lib/libqrencode.a" -exec cp {} "$DEPS/lib/libqrencode.a" \; -quit
  # libzint installs its static library beside an import library of its DLL.
  find "$DEPS" -name 'libzint-static.a' -exec cp {} "$DEPS/lib/libzint.a" \; -quit
  rm -rf "$work"
  touch "$DEPS/complete"
}

# simdjson (the store's fast reader) from Debian's source package, into the
# same folder, once per source version.
build_simdjson() {
  local v mark work
  v="$(source_version simdjson)"
  if [ -z "$v" ]; then
    echo "apt-cache knows no source version of simdjson" >&2
    return 1
  fi
  mark="$DEPS/simdjson-${v//[^A-Za-z0-9._-]/_}.complete"
  [ -f "$mark" ] && return 0
  echo "Building simdjson $v for Windows into $DEPS"
  work="$WIN_BUILD/dep-sources"
  rm -rf "$work" && mkdir -p "$work"
  fetch_source simdjson "$work/simdjson"
  cmake_for_windows "$work/simdjson/src" "$work/simdjson/build" "$DEPS" -DSIMDJSON_DEVELOPER_MODE=OFF \
    -DSIMDJSON_BASH=OFF
  rm -rf "$work"
  touch "$mark"
}

# The sheet readers of the master import (libcsv; libzip with expat for the
# workbooks' XML) from Debian's source packages, into the same folder, once
# per set of source versions. libcsv is one C file without a Windows build of
# its own, so it is compiled here as it stands.
build_sheet_readers() {
  local csv_v zip_v expat_v mark work
  csv_v="$(source_version libcsv)"
  zip_v="$(source_version libzip)"
  expat_v="$(source_version expat)"
  if [ -z "$csv_v" ] || [ -z "$zip_v" ] || [ -z "$expat_v" ]; then
    echo "apt-cache knows no source version of libcsv, libzip or expat" >&2
    return 1
  fi
  local name="sheets-2-csv-${csv_v}_zip-${zip_v}_expat-${expat_v}"
  mark="$DEPS/${name//[^A-Za-z0-9._-]/_}.complete"
  [ -f "$mark" ] && return 0
  echo "Building libcsv $csv_v, libzip $zip_v and expat $expat_v for Windows into $DEPS"
  work="$WIN_BUILD/dep-sources"
  rm -rf "$work" && mkdir -p "$work" "$DEPS/lib" "$DEPS/include"

  fetch_source libcsv "$work/libcsv"
  x86_64-w64-mingw32-gcc-posix -O2 -c "$work/libcsv/src/libcsv.c" -I "$work/libcsv/src" -o "$work/libcsv/libcsv.o"
  x86_64-w64-mingw32-ar rcs "$DEPS/lib/libcsv.a" "$work/libcsv/libcsv.o"
  cp "$work/libcsv/src/csv.h" "$DEPS/include/"

  fetch_source expat "$work/expat"
  local expat_src="$work/expat/src" expat_build="$work/expat/build"
  [ -f "$expat_src/CMakeLists.txt" ] || expat_src="$work/expat/src/expat"
  # Debian's patches test "#if XML_DTD == 1", while the CMake build writes
  # XML_DTD defined empty into expat_config.h: it is given its value there
  # before the build.
  cmake -S "$expat_src" -B "$expat_build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$DEPS" -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF \
    -DEXPAT_SHARED_LIBS=OFF >"$expat_build.log" 2>&1 || { cat "$expat_build.log" >&2; return 1; }
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/; s/^#define XML_NS$/#define XML_NS 1/' "$expat_build/expat_config.h"
  cmake --build "$expat_build" -j"$JOBS" >>"$expat_build.log" 2>&1 || { tail -n 40 "$expat_build.log" >&2; return 1; }
  cmake --install "$expat_build" >>"$expat_build.log" 2>&1
  find "$DEPS" -name 'libexpat*.a' -not -path "$DEPS/lib/libexpat.a" -exec cp {} "$DEPS/lib/libexpat.a" \; -quit

  fetch_source libzip "$work/libzip"
  cmake_for_windows "$work/libzip/src" "$work/libzip/build" "$DEPS" -DZLIB_ROOT=/usr/x86_64-w64-mingw32 \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF \
    -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF \
    -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  rm -rf "$work"
  touch "$mark"
}

# The front-end embedder runs during the build, so it is built for this machine.
build_host_tools() {
  HOST_EMBED="$WIN_BUILD/host/embed_assets"
  if [ ! -x "$HOST_EMBED" ] || [ "$ROOT/cmake/embed_assets.cpp" -nt "$HOST_EMBED" ]; then
    mkdir -p "$WIN_BUILD/host"
    g++ -std=c++20 -O2 -o "$HOST_EMBED" "$ROOT/cmake/embed_assets.cpp"
  fi
}

install_debian_packages "${WINDOWS_PACKAGES[@]}"
install_npm_packages --omit=dev
ensure_source_lists
mkdir -p "$WIN_BUILD"
build_dependencies
build_simdjson
build_sheet_readers
build_host_tools

tests=OFF
[ "${WINDOWS_TESTS:-0}" = 1 ] && tests=ON
cmake -S "$ROOT" -B "$WIN_BUILD" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
  -DCOPPERQUILL_WINDOWS_DEPS="$DEPS" -DCOPPERQUILL_HOST_EMBED_ASSETS="$HOST_EMBED" \
  -DCOPPERQUILL_TESTS="$tests" -DCMAKE_PREFIX_PATH="$DEPS"
targets=(copperquill)
[ "$tests" = ON ] && targets+=(windows_platform_tests windows_unit_tests windows_api_tests windows_program_tests
  windows_desktop_tests)
cmake --build "$WIN_BUILD" -j"$JOBS" --target "${targets[@]}"

# The installer: the executable without its symbol table, packed by wixl.
version="$(sed -n 's/^project(copperquill VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
package="$WIN_BUILD/package"
mkdir -p "$package"
x86_64-w64-mingw32-strip -o "$package/copperquill.exe" "$WIN_BUILD/copperquill.exe"
(cd "$package" && wixl -a x64 -D Version="$version" -D Exe=copperquill.exe \
  -o "$WIN_BUILD/Copperquill-Setup-$version.msi" "$ROOT/packaging/windows/copperquill.wxs")
echo "Built $WIN_BUILD/copperquill.exe and $WIN_BUILD/Copperquill-Setup-$version.msi"
