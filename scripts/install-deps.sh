#!/usr/bin/env bash
# Installs every Debian package Terrava needs to build, test and run.
# Safe to run again: when all packages are present it only asks dpkg and exits.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # Qt 6 Widgets, OpenGL widgets, print support, test module, xcb platform, Qt's own
  # texts in Chinese
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n
  # fixed-function OpenGL, GLU and Mesa's software renderer
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # project files; the edit journal's checksums
  libsqlite3-dev sqlite3 zlib1g-dev
  # .xlsx export
  libxlsxwriter-dev
  # survey data in: triangulation and natural neighbours; elevation rasters
  libcgal-dev libgdal-dev
  # CAD exchange: DXF written and read through dxflib; its tests read DXF back with ezdxf
  libdxflib-dev python3-ezdxf
  # design surfaces: the bracketing root finder of the earthwork balance; the site
  # boundary: polygon checks and clipping (Boost.Geometry)
  libboost-dev
  # the Debian package (its dependencies from the linked libraries) and the desktop's
  # entry and file type
  dpkg-dev desktop-file-utils shared-mime-info
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  # windows without a display, Chinese texts, screenshots, report pages, workbook checks
  xvfb xauth fonts-wqy-microhei fonts-dejavu-core imagemagick poppler-utils python3-xlrd python3-openpyxl locales
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
