#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Kolmar need.
set -euo pipefail
# Fonts: DejaVu, Debian's default sans, is the font the windows are laid out in (without it the font matcher
# falls back to whatever font there is, on a minimal system a monospaced one); Liberation is metric-compatible
# with the fonts reports name. sqlite3, the engine's command-line shell, is the data repair benchmark's baseline
# and reads the database back for scripts/gui-question-kinds.sh.
packages=(
    build-essential cmake ninja-build
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev qt6-declarative-dev
    libqt6sql6-sqlite libsqlite3-dev libqt6sql6-psql libpq-dev postgresql
    sqlite3
    zlib1g-dev libzip-dev libxlsxwriter-dev libsodium-dev libzint-dev libwmf-dev libuemf-dev
    qt6-image-formats-plugins qt6-translations-l10n fonts-liberation fonts-dejavu-core libpoppler-qt6-dev libqpdf-dev libgtest-dev libgmock-dev libbenchmark-dev pkg-config
    libfreexl-dev libshp-dev mdbtools-dev libreadstat-dev
    openssl
    qt6-base-private-dev
    libreoffice-writer-nogui
)
# A machine that has them all (a second run) needs neither root nor the network.
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ "${#missing[@]}" -gt 0 ] || exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
