#!/usr/bin/env bash
# The per-user installer under Wine's msiexec: a silent install puts
# copperquill.exe into %LOCALAPPDATA%\Programs\Copperquill with a Start-menu
# shortcut; a package of a higher version replaces it in place (the older
# product is gone afterwards) and an older one is refused; a silent uninstall
# removes program and shortcut. %APPDATA%\Copperquill is never touched.
#
#   msi_test.sh <wine> <wine prefix> <copperquill.exe> <copperquill.wxs> <version> <work folder>
set -euo pipefail
WINE="$1" PREFIX="$2" EXE="$3" WXS="$4" VERSION="$5" WORK="$6"
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

failures=0
check() {  # <what> <command...>
  local what="$1"
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

rm -rf "$WORK" && mkdir -p "$WORK"
x86_64-w64-mingw32-strip -o "$WORK/copperquill.exe" "$EXE"
IFS=. read -r major minor patch <<<"$VERSION"
NEWER="$((major + 1)).$minor.$patch"
for v in "$VERSION" "$NEWER"; do
  (cd "$WORK" && wixl -a x64 -D Version="$v" -D Exe=copperquill.exe -o "$WORK/Copperquill-Setup-$v.msi" "$WXS")
done
win_path() { echo "Z:${1//\//\\}"; }
OLD_MSI="$(win_path "$WORK/Copperquill-Setup-$VERSION.msi")"
NEW_MSI="$(win_path "$WORK/Copperquill-Setup-$NEWER.msi")"

# The user's folders as the prefix has them, on this machine's side.
unix_folder() {  # <variable>
  local win
  win="$("$WINE" cmd /c "echo %$1%" | tr -d '\r')"
  win="${win#?:}"
  echo "$PREFIX/drive_c${win//\\//}"
}
LOCAL="$(unix_folder LOCALAPPDATA)"
ROAMING="$(unix_folder APPDATA)"
INSTALLED="$LOCAL/Programs/Copperquill/copperquill.exe"
SHORTCUT="$ROAMING/Microsoft/Windows/Start Menu/Programs/Copperquill.lnk"
msiexec() { "$WINE" msiexec "$@"; }

# A leftover from an earlier run would make every check below meaningless.
msiexec /x "$NEW_MSI" /qn >/dev/null 2>&1 || true
msiexec /x "$OLD_MSI" /qn >/dev/null 2>&1 || true
check "nothing installed before the test" test ! -e "$INSTALLED"

# The user's data, which no step may change.
DATA="$ROAMING/Copperquill/data.json"
mkdir -p "$(dirname "$DATA")"
printf '{"marker":"msi test %s"}\n' "$$" >"$DATA"
cp "$DATA" "$WORK/data.before"

check "silent install of $VERSION" msiexec /i "$OLD_MSI" /qn
check "the program is installed under LOCALAPPDATA\\Programs\\Copperquill" cmp -s "$WORK/copperquill.exe" "$INSTALLED"
check "the Start-menu shortcut exists" test -f "$SHORTCUT"

check "silent upgrade to $NEWER" msiexec /i "$NEW_MSI" /qn
check "the program is still installed after the upgrade" cmp -s "$WORK/copperquill.exe" "$INSTALLED"
check "the shortcut is still there after the upgrade" test -f "$SHORTCUT"
check "the upgrade removed $VERSION (its uninstall finds nothing)" bash -c '! "$0" msiexec /x "$1" /qn' "$WINE" "$OLD_MSI"
check "installing the older $VERSION over $NEWER is refused" bash -c '! "$0" msiexec /i "$1" /qn' "$WINE" "$OLD_MSI"
check "the program survived the refused downgrade" test -f "$INSTALLED"

check "silent uninstall" msiexec /x "$NEW_MSI" /qn
check "the program is removed" test ! -e "$INSTALLED"
check "its folder is removed" test ! -e "$(dirname "$INSTALLED")"
check "the shortcut is removed" test ! -e "$SHORTCUT"
check "APPDATA\\Copperquill\\data.json is unchanged" cmp -s "$WORK/data.before" "$DATA"

rm -f "$DATA"
rmdir "$(dirname "$DATA")" 2>/dev/null || true
echo "msi test: $failures failed"
[ "$failures" -eq 0 ]
