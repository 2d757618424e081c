#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks what a desktop and a user see
# there: the files in their places, a valid desktop entry, the project file type, the
# version, and the installed tool computing the sample site as the build's own does.
# Usage: check-installed-tree.sh BUILD_DIR SOURCE_DIR MIME_PROBE
set -euo pipefail
build=$1 source=$2 probe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/terrava bin/terrava-cli lib/terrava/libKDMEngine.so lib/terrava/libLVXEngine.so \
         share/terrava/Original share/terrava/EWC.kdf share/terrava/report.xml \
         share/applications/terrava.desktop share/mime/packages/terrava.xml \
         share/icons/hicolor/scalable/apps/terrava.svg share/icons/hicolor/48x48/apps/terrava.png; do
  [[ -e "$prefix/$f" ]] || fail "not installed: $f"
done
# Nothing the program finds beside itself in a build folder may be left in bin/.
[[ $(ls "$prefix/bin") == $'terrava\nterrava-cli' ]] || fail "bin/ holds more: $(ls "$prefix/bin")"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/terrava.desktop" || fail "desktop entry"
fi

# The file type as the desktop's database gives it: a project by its name, another SQLite
# database still as SQLite.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1
"$build/bin/terrava-cli" new "$work/site.ewcdb" --rows 2 --cols 3 --side 10 >/dev/null
python3 -c "import sqlite3; sqlite3.connect('$work/other.sqlite').execute('create table t(x)')"
# The probe only asks Qt; the leak checker has nothing of ours to look at there.
types=$(ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$prefix/share:/usr/share" \
        "$probe" "$work/site.ewcdb" "$work/other.sqlite")
expected=$'application/x-terrava-project\napplication/vnd.sqlite3'
[[ "$types" == "$expected" ]] || fail "file types: $types"

# One version for both programs, answered without a display.
gui_version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/terrava" --version)
cli_version=$("$prefix/bin/terrava-cli" --version)
[[ "$gui_version" =~ ^terrava\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "terrava --version: $gui_version"
[[ "${gui_version#terrava }" == "${cli_version#terrava-cli }" ]] ||
  fail "versions differ: $gui_version / $cli_version"

# The installed tool, with no engine variable to lean on, computes what the build's does.
expected=$(bash "$source/scripts/sample-site.sh" "$build/bin/terrava-cli")
actual=$(env -u KDMEngine -u LVXEngine bash "$source/scripts/sample-site.sh" "$prefix/bin/terrava-cli")
[[ -n "$expected" && "$expected" == "$actual" ]] || fail "sample site differs:
$expected
---
$actual"
echo "installed tree: ok"
