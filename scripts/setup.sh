#!/usr/bin/env bash
# Shared by run.sh and test.sh (sourced): installs the missing Debian 12
# packages of a purpose, the front end's npm packages, and configures and
# builds into build/.
#   run   what building and running the program needs
#   test  that plus the test tools (browser tests, sanitizers, benchmark)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# ccache names files relative to the checkout, so that a clone in another
# folder (a CI run) reuses what an earlier build compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# The compiler and build tools, the libraries the program links (their -dev
# packages bring the GTK and WebKitGTK runtime along), and Node.js for the
# npm packages the page carries (icon set, type). ccache only speeds rebuilds.
RUN_PACKAGES=(build-essential cmake pkg-config ccache
  libcpp-httplib-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libqrencode-dev libxlsxwriter-dev
  libsimdjson-dev zlib1g-dev nodejs npm)
# GoogleTest; the browser tests' Chromium, X server and PDF/QR readers; clang
# and its sanitizer runtimes; the Debian package tools and curl for the
# package's install test; the benchmark's load generator.
TEST_PACKAGES=(libgtest-dev
  chromium xvfb xauth poppler-utils zbar-tools
  clang libclang-rt-14-dev clang-format python3
  dpkg-dev fakeroot curl
  wrk)

install_debian_packages() {  # <package...>
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 && continue
    # A Node.js from elsewhere (e.g. NodeSource, which bundles npm) serves as well.
    case "$p" in
      nodejs) command -v node >/dev/null 2>&1 && continue ;;
      npm) command -v npm >/dev/null 2>&1 && continue ;;
    esac
    missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The packages of package-lock.json, unless node_modules already holds them;
# `--omit=dev` leaves out the test-only ones (the browser driver).
install_npm_packages() {  # [--omit=dev]
  (cd "$ROOT" && npm ls --all "$@" >/dev/null 2>&1) && return 0
  (cd "$ROOT" && npm ci --no-audit --no-fund "$@")
}

# Configures build/ (the given options first: a folder configured before
# keeps its other settings) and builds the given targets, or all.
configure_and_build() {  # [cmake -D options...] [-- target...]
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}"
  if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target "${targets[@]}"
  else
    cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
  fi
}
