#!/usr/bin/env bash
# Builds the Debian package of Terrava: an optimised build without tests, installed under
# /usr by CPack, its dependencies taken from the libraries it links.
# Usage: bash scripts/package.sh        -> build/package/terrava_<version>_<arch>.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTERRAVA_BUILD_TESTS=OFF -DTERRAVA_BUILD_BENCHMARKS=OFF
cmake --build build/package
(cd build/package && cpack -G DEB)
ls -1 "$PWD"/build/package/*.deb
