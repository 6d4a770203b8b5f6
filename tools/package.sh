#!/usr/bin/env bash
# Builds the installable Debian package and the portable folder's archive into build/packages/.
# With --check it also lints the package and its desktop files and metainfo, checks the computed
# dependencies, and runs the installed programs from the unpacked package as an unprivileged user.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "usage: tools/package.sh [--check]" >&2; exit 2 ;;
esac
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

./tools/setup.sh

# A tree of its own, with Debian's hardening flags, so the test trees keep their settings.
tree=build-package
out=$PWD/build/packages
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DZARVO_BENCHMARKS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$tree" -j"$jobs" --target zarvo config zarvo-config zarvo_data zarvo_package_files
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
mkdir -p "$out"
rm -f "$out"/zarvo_*.deb "$out"/zarvo-*-portable.tar.gz
(cd "$tree" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/zarvo_"$version"_*.deb)

# The portable folder as it ships: the programs beside kestrum/, with the licence and the README.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
portable=$stage/zarvo-$version
mkdir -p "$portable"
install -m 0755 -s "$tree/bin/zarvo" "$tree/bin/config" "$portable/"
cp -r "$tree/bin/kestrum" "$portable/kestrum"
cp LICENSE README.md "$portable/"
chmod -R u=rwX,go=rX "$portable"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$stage" -czf "$out/zarvo-$version-portable.tar.gz" "zarvo-$version"
echo "built $deb"
echo "built $out/zarvo-$version-portable.tar.gz"
[ "$check" -eq 1 ] || exit 0

echo "== lintian"
lintian --tag-display-limit 0 --fail-on error "$deb"

root=$stage/root
mkdir -p "$root"
dpkg -x "$deb" "$root"
chmod 0755 "$stage" "$root"

echo "== desktop entries and metainfo"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

echo "== computed dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libpixman-1-0 libqt6widgets6 qt6-wayland fonts-wine \
  fonts-dejavu-core; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || { echo "FAIL: Depends does not name $lib" >&2; exit 1; }
done

echo "== the installed programs, as an unprivileged user"
cp tools/check_installed.sh tools/xvfb.sh "$stage/"
chmod 0755 "$stage/check_installed.sh"
chmod 0644 "$stage/xvfb.sh"
if [ "$(id -u)" -eq 0 ]; then
  # The unpacked files stay root's, so the check also proves nothing needs to write there.
  setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- \
    env PATH=/usr/bin:/bin "$stage/check_installed.sh" "$root"
else
  "$stage/check_installed.sh" "$root"
fi
echo "Package checks passed."
