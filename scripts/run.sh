#!/usr/bin/env bash
# Installs the packages, builds everything and runs Kolmar on the embedded database.
set -euo pipefail
# A relative password file is meant from where the script was started.
admin_password_file="${KOLMAR_ADMIN_PASSWORD_FILE:-}"
[ -z "$admin_password_file" ] || admin_password_file="$(realpath -m -- "$admin_password_file")"
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
# The first administrator ("admin") is created by an explicit set-up step; koSetup asks for the password at the
# terminal, or reads it from the file or variable below, and changes nothing once the administrator exists.
setup_args=()
if [ -n "$admin_password_file" ]; then
    setup_args=(--password-file "$admin_password_file")
elif [ -n "${KOLMAR_ADMIN_PASSWORD:-}" ]; then
    setup_args=(--password-env KOLMAR_ADMIN_PASSWORD)
fi
build/bin/koSetup "${setup_args[@]}"
if [ -x build/bin/koAdmin ]; then
    exec build/bin/koAdmin "$@"
fi
# Until the shells exist, the demo is the test suite of what is built.
cd build && exec ctest --output-on-failure
