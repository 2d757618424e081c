#!/usr/bin/env bash
# Makes the Debian package of the build, unpacks it into a throw-away root and runs the
# packaged tool on the sample site against the build's own; the package's dependencies
# must have come from the libraries it links.
# Usage: check-debian-package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Uncompressed: the check is of the contents, and the sanitizer build is large.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB \
   -D CPACK_DEBIAN_COMPRESSION_TYPE=none -D CPACK_PACKAGE_DIRECTORY="$work/out" >/dev/null)
deb=$(ls "$work"/out/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libsqlite3 qt6-qpa-plugins libdxflib3; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
dpkg-deb -c "$deb" >"$work/contents"
grep -q '\./usr/bin/terrava-cli$' "$work/contents" || fail "no /usr/bin/terrava-cli"

dpkg -x "$deb" "$work/root"
expected=$(bash "$source/scripts/sample-site.sh" "$build/bin/terrava-cli")
actual=$(env -u KDMEngine -u LVXEngine bash "$source/scripts/sample-site.sh" "$work/root/usr/bin/terrava-cli")
[[ -n "$expected" && "$expected" == "$actual" ]] || fail "sample site differs:
$expected
---
$actual"
echo "debian package: ok ($(basename "$deb"))"
