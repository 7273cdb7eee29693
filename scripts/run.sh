#!/usr/bin/env bash
# Installs the packages, builds the programs and module packages (not the tests), prepares the embedded databases, the administrator and every
# module package of build/bin/Modules, and starts koKlient. A second run skips what is done.
#
# Unattended: KOLMAR_ADMIN_PASSWORD_FILE (a file whose first line is the administrator's password) or
# KOLMAR_ADMIN_PASSWORD; otherwise the password is asked once at the terminal when it is needed.
set -euo pipefail
# A relative password file is meant from where the script was started.
admin_password_file="${KOLMAR_ADMIN_PASSWORD_FILE:-}"
[ -z "$admin_password_file" ] || admin_password_file="$(realpath -m -- "$admin_password_file")"
cd "$(dirname "$0")/.."
data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Kolmar"

# The administrator's password is needed the first time (the databases and the modules are set up with it).
# Without a terminal to ask at and without a password variable, say so now, not after the long build.
if [ -n "$admin_password_file" ] && [ ! -r "$admin_password_file" ]; then
    echo "Soubor s heslem správce nelze číst: $admin_password_file (KOLMAR_ADMIN_PASSWORD_FILE)." >&2
    exit 1
fi
if [ -z "$admin_password_file" ] && [ -z "${KOLMAR_ADMIN_PASSWORD:-}" ] && [ ! -t 0 ] \
    && ! compgen -G "$data_dir/installed-packages-*" >/dev/null; then
    echo "Heslo správce chybí: nastavte KOLMAR_ADMIN_PASSWORD_FILE (soubor s heslem) nebo KOLMAR_ADMIN_PASSWORD, nebo spusťte scripts/run.sh v terminálu." >&2
    exit 1
fi

bash scripts/deps.sh
if [ ! -x build/bin/koKlient ]; then
    echo "První sestavení programů trvá na osmi jádrech asi 20 minut a využije všechna jádra počítače ($(nproc))." >&2
fi
bash scripts/build.sh kolmar_programs

bin="build/bin"
ini="$bin/Kolmar.ini"

# Kolmar.ini for the embedded engine with its databases in the user's data folder; an ini that was edited
# (for example to use a PostgreSQL server) is left as it is.
if [ ! -f "$ini" ] || cmp -s "$ini" shells/Kolmar.ini; then
    cat >"$ini" <<EOF
; Kolmar - nastavení systému, zapsal scripts/run.sh (vestavěná databáze v datové složce uživatele).
[MAIN]
UseRemoteServerEngine=0
AliasData=$data_dir/Data
AliasInternal=$data_dir/Internal
AliasNameData=Kolmar - Data
AliasNameInternal=Kolmar - Internal

[PROXY]
UseProxy=0
ProxyPort=1080
ProxyAuthenticate=0
EOF
fi

# The administrator's password, asked at most once and only while something needs it. It stays in this
# shell's memory and reaches the programs through their environment, never their command line.
admin_password=""
have_password=0
need_password() {
    [ "$have_password" -eq 0 ] || return 0
    if [ -n "$admin_password_file" ]; then
        IFS= read -r admin_password <"$admin_password_file" || true
        admin_password="${admin_password%$'\r'}"
    elif [ -n "${KOLMAR_ADMIN_PASSWORD:-}" ]; then
        admin_password="$KOLMAR_ADMIN_PASSWORD"
    elif [ -t 0 ]; then
        local again
        IFS= read -rsp "Heslo správce (uživatel admin): " admin_password; echo
        IFS= read -rsp "Heslo správce znovu: " again; echo
        if [ "$admin_password" != "$again" ]; then
            echo "Zadaná hesla se neshodují." >&2
            exit 1
        fi
    else
        echo "Heslo správce chybí: nastavte KOLMAR_ADMIN_PASSWORD_FILE (soubor s heslem) nebo KOLMAR_ADMIN_PASSWORD." >&2
        exit 1
    fi
    have_password=1
}

# The databases and the first administrator (koSetup changes nothing once the administrator exists).
mkdir -p "$data_dir"
chmod 700 "$data_dir"
marker="$data_dir/installed-packages-$(md5sum "$ini" | cut -c1-12)"
if [ ! -f "$marker" ]; then
    need_password
    KOLMAR_SETUP_PASSWORD="$admin_password" "$bin/koSetup" --password-env KOLMAR_SETUP_PASSWORD
    : >"$marker"
fi

# Every package of Modules/ not installed yet, installed by one run of koAdmin's command script without a
# person. The script log names each line that failed; a package whose links need another one gets its turn in
# a later round. install.log keeps the script's Czech log; what Qt and the program say on standard error
# (platform warnings, diagnostic lines) goes to install-qt.log.
installed() { grep -qxF -- "$1" "$marker"; }
pending=()
for package in "$bin"/Modules/*.so; do
    [ -e "$package" ] || continue
    name="$(basename "$package")"
    installed "$name" || pending+=("$name")
done
if [ "${#pending[@]}" -gt 0 ]; then
    need_password
    script="koInstall-$$.txt"
    round_log="$data_dir/install-round-$$.log"
    round_messages="$data_dir/install-qt-round-$$.log"
    trap 'rm -f "$bin/$script" "$round_log" "$round_messages"' EXIT
    while [ "${#pending[@]}" -gt 0 ]; do
        printf 'INSTALL %s\n' "${pending[@]}" >"$bin/$script"
        : >"$round_log"
        status=0
        # Nobody watches the unattended run: its windows stay off the screen.
        QT_QPA_PLATFORM=offscreen KOLMAR_SCRIPT_LOG="$round_log" KOLMAR_ADMIN_PASSWORD="$admin_password" \
            KOLMAR_ADMIN_PASSWORD_FILE= "$bin/koAdmin" "$script" 2>"$round_messages" || status=$?
        cat "$round_log" >>"$data_dir/install.log"
        cat "$round_messages" >>"$data_dir/install-qt.log"
        # A script that did not run to its end leaves unknown what it installed; all the program said is shown,
        # so that the reason is seen.
        if [ "$status" -ne 0 ] && ! grep -q '^Skript dokončen' "$round_log"; then
            echo "koAdmin skončil dřív, než skript doběhl (návratový kód $status). Jeho hlášení:" >&2
            cat "$round_log" "$round_messages" >&2
            break
        fi
        left=()
        for i in "${!pending[@]}"; do
            name="${pending[$i]}"
            prefix="Skript, řádek $((i + 1)): "
            if [ "$status" -ne 0 ] && grep -vxF -- "${prefix}INSTALL $name" "$round_log" | grep -qF -- "$prefix"; then
                # A module the database already has (its list of installed packages was lost, or Kolmar.ini
                # changed) is refused as loaded already: it is there, not failed.
                if awk -v start="${prefix}INSTALL $name" '
                       $0 == start { on = 1; next }
                       on && index($0, "Skript, řádek ") == 1 { exit }
                       on && index($0, " je již načten;") { found = 1 }
                       END { exit !found }' "$round_log"; then
                    echo "$name" >>"$marker"
                    echo "Modul $name už byl nainstalován"
                else
                    left+=("$name")
                fi
            else
                echo "$name" >>"$marker"
                echo "Nainstalován modul $name"
            fi
        done
        [ "${#left[@]}" -lt "${#pending[@]}" ] || break
        pending=("${left[@]+"${left[@]}"}")
    done
    rm -f "$bin/$script" "$round_log" "$round_messages"
    if [ "${#pending[@]}" -gt 0 ]; then
        echo "Moduly se nepodařilo nainstalovat: ${pending[*]} (podrobnosti v $data_dir/install.log)" >&2
    fi
fi
admin_password=""

if [ -z "${QT_QPA_PLATFORM:-}" ] && [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "Kolmar je připraven, ale není k dispozici grafické prostředí: spusťte $(pwd)/$bin/koKlient v grafickém sezení (nebo $(pwd)/$bin/koAdmin pro správu)."
    exit 0
fi
exec "$bin/koKlient" "$@"
