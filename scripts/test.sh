#!/usr/bin/env bash
# Installs the packages, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 1200 --parallel "$(nproc)"
