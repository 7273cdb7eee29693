#!/usr/bin/env bash
# Installs the packages, builds everything and runs Kolmar on the embedded database.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
if [ -x build/bin/koAdmin ]; then
    exec build/bin/koAdmin "$@"
fi
# Until the shells exist, the demo is the test suite of what is built.
cd build && exec ctest --output-on-failure
