#!/usr/bin/env bash
# Configures and builds into build/ (the program folder is build/bin): everything, or only the targets given
# (scripts/run.sh builds kolmar_programs: the programs and module packages, no tests or benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build build --parallel "$(nproc)" "${targets[@]+"${targets[@]}"}"
