#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs what the build needs on Debian 12
# (only the packages that are missing), the front end's npm packages when
# there is a package.json, then configures and builds into build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

DEBIAN_PACKAGES=(build-essential cmake pkg-config libcpp-httplib-dev nlohmann-json3-dev
  libcurl4-openssl-dev libssl-dev libgtk-3-dev libwebkit2gtk-4.1-dev libgtest-dev ccache
  nodejs npm chromium xvfb xauth poppler-utils
  libqrencode-dev libxlsxwriter-dev zbar-tools
  clang libclang-rt-14-dev libsimdjson-dev wrk)

install_debian_packages() {
  local missing=()
  for p in "${DEBIAN_PACKAGES[@]}"; do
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

install_npm_packages() {
  [ -f "$ROOT/package.json" ] || return 0
  if [ -f "$ROOT/package-lock.json" ]; then
    (cd "$ROOT" && npm ci --no-audit --no-fund)
  else
    (cd "$ROOT" && npm install --no-audit --no-fund)
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
}

install_debian_packages
install_npm_packages
build
