#!/usr/bin/env bash
# Builds the Debian package build-deb/copperquill_<version>_<arch>.deb: the
# program and its window module in /usr/lib/copperquill, `copperquill` on the
# PATH, a desktop entry and its icon. The dependencies are read from the
# binaries by dpkg-shlibdeps. Nothing in the package writes to a user's data:
# the books stay in the home folder of whoever runs the program.
#   DEB_BUILD_DIR  the build folder (default build-deb)
#   DEB_VERSION    the package's version (default project(VERSION)); the
#                  packaging test labels the same build with a higher one
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/scripts/setup.sh"
install_debian_packages "${RUN_PACKAGES[@]}" dpkg-dev fakeroot
install_npm_packages --omit=dev

BUILD="${DEB_BUILD_DIR:-$ROOT/build-deb}"
project_version="$(sed -n 's/^project(copperquill VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
VERSION="${DEB_VERSION:-$project_version}"
ARCH="$(dpkg --print-architecture)"

BUILD_DIR="$BUILD" BUILD_TYPE=Release configure_and_build -DCOPPERQUILL_TESTS=OFF -- copperquill >/dev/null

stage="$BUILD/stage-$VERSION"
rm -rf "$stage"
install -d "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/copperquill"
install -s -m 0755 "$BUILD/copperquill" "$stage/usr/lib/copperquill/copperquill"
install -s -m 0644 "$BUILD/libcopperquill_window.so" "$stage/usr/lib/copperquill/libcopperquill_window.so"
# The program finds its window module beside its own file, through the link.
ln -s ../lib/copperquill/copperquill "$stage/usr/bin/copperquill"
install -D -m 0644 "$ROOT/packaging/linux/copperquill.desktop" "$stage/usr/share/applications/copperquill.desktop"
install -D -m 0644 "$ROOT/web/assets/logo.png" "$stage/usr/share/icons/hicolor/512x512/apps/copperquill.png"
install -D -m 0644 "$ROOT/web/assets/logo.svg" "$stage/usr/share/icons/hicolor/scalable/apps/copperquill.svg"

# dpkg-shlibdeps reads debian/control of the folder it runs in.
shlib="$BUILD/shlibdeps"
rm -rf "$shlib" && mkdir -p "$shlib/debian"
printf 'Source: copperquill\n\nPackage: copperquill\nArchitecture: any\n' > "$shlib/debian/control"
depends="$(cd "$shlib" && dpkg-shlibdeps -O \
  "$stage/usr/lib/copperquill/copperquill" "$stage/usr/lib/copperquill/libcopperquill_window.so" |
  sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size="$(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
cat > "$stage/DEBIAN/control" <<CONTROL
Package: copperquill
Version: $VERSION
Architecture: $ARCH
Maintainer: Copperquill <support@copperquill.invalid>
Installed-Size: $size
Depends: $depends
Section: office
Priority: optional
Homepage: https://copperquill.invalid
Description: GST invoicing and billing for small businesses
 Copperquill makes GST invoices, bills and returns for small Indian
 businesses. It keeps the books in one file in the user's home folder and
 shows them in a desktop window.
CONTROL

out="$BUILD/copperquill_${VERSION}_${ARCH}.deb"
fakeroot dpkg-deb --build --root-owner-group "$stage" "$out" >/dev/null
echo "Built $out"
