#!/usr/bin/env bash
# The Debian package on this machine: built at this version and labelled one
# major version higher, the first installed with dpkg, the installed program
# started headless and asked for one answer, upgraded to the second and asked
# again, then removed, leaving the books of the user who ran it in place.
# Needs root (dpkg). A copperquill package installed before the test is left
# alone: the test stops with a message rather than replace it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
if [ "$(id -u)" != 0 ]; then
  echo "deb_test: needs root to install a package; not run" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' copperquill 2>/dev/null | grep -q installed; then
  echo "deb_test: a copperquill package is installed on this machine; remove it to run this test" >&2
  exit 1
fi

BUILD="${DEB_BUILD_DIR:-$ROOT/build-deb}"
version="$(sed -n 's/^project(copperquill VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
next="$(( ${version%%.*} + 1 )).${version#*.}"
DEB_BUILD_DIR="$BUILD" bash "$ROOT/scripts/package-deb.sh"
DEB_BUILD_DIR="$BUILD" DEB_VERSION="$next" bash "$ROOT/scripts/package-deb.sh"
arch="$(dpkg --print-architecture)"
first="$BUILD/copperquill_${version}_${arch}.deb"
second="$BUILD/copperquill_${next}_${arch}.deb"

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  dpkg -r copperquill >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "deb_test: $*" >&2; exit 1; }

# Starts the installed program on the PATH with a home of its own, reads the
# address it prints and asks for the store's status through it, as a user's
# browser would open that line.
ask_installed() {  # <expected version>
  local out="$work/out.txt"
  : > "$out"
  env -u XDG_DATA_HOME -u XDG_STATE_HOME -u APPDATA -u LOCALAPPDATA -u USERPROFILE HOME="$work/home" \
    copperquill --headless --port 0 > "$out" 2>&1 &
  pid=$!
  local line="" i
  for i in $(seq 1 200); do
    line="$(grep -o 'http://127\.0\.0\.1:[0-9]*[^ ]*' "$out" | head -n1 || true)"
    [ -n "$line" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended: $(cat "$out")"
    sleep 0.1
  done
  [ -n "$line" ] || fail "the installed program printed no address: $(cat "$out")"
  local base="${line%%/\?*}"
  base="${base%/}"
  local jar="$work/cookies"
  rm -f "$jar"
  curl -fsS -c "$jar" -b "$jar" -L -o /dev/null "$line" || fail "the page at $line did not open"
  local status
  status="$(curl -fsS -b "$jar" "$base/api/updater/status")" || fail "no answer from $base/api/updater/status"
  echo "$status" | grep -q "\"current_version\":\"$1\"" || fail "unexpected answer: $status"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  pid=""
}

dpkg -i "$first" >/dev/null
[ "$(readlink -f "$(command -v copperquill)")" = /usr/lib/copperquill/copperquill ] ||
  fail "copperquill on the PATH is $(command -v copperquill || echo nothing)"
[ -f /usr/lib/copperquill/libcopperquill_window.so ] || fail "the window module is not installed"
grep -q '^Exec=copperquill$' /usr/share/applications/copperquill.desktop || fail "no desktop entry"
[ -f /usr/share/icons/hicolor/512x512/apps/copperquill.png ] || fail "no icon"
# Nothing the package installs belongs to anyone but root, and nothing is
# writable by others.
while read -r path; do
  [ -e "$path" ] || continue
  [ "$(stat -c %U "$path")" = root ] || fail "$path is not root's"
  [ -L "$path" ] || [ "$(( 0$(stat -c %a "$path") & 002 ))" = 0 ] || fail "$path is writable by others"
done < <(dpkg -L copperquill)
ask_installed "$version"
[ -f "$work/home/.local/share/Copperquill/data.json" ] || fail "the program kept no books in the user's home"
[ "$(stat -c %U "$work/home/.local/share/Copperquill/data.json")" = "$(id -un)" ] || fail "the books are not the user's"

dpkg -i "$second" >/dev/null
[ "$(dpkg-query -W -f='${Version}' copperquill)" = "$next" ] || fail "the upgrade did not take"
ask_installed "$version"

dpkg -r copperquill >/dev/null
[ ! -e /usr/bin/copperquill ] || fail "/usr/bin/copperquill left after removal"
[ ! -e /usr/lib/copperquill ] || fail "/usr/lib/copperquill left after removal"
[ -f "$work/home/.local/share/Copperquill/data.json" ] || fail "removal touched the user's books"
echo "deb_test: built, installed, started, upgraded to $next and removed"
