# Sourced by the scripts that drive the built programs as a person does (scripts/gui-*.sh), after their
# `set -euo pipefail`. It gives them:
# - gui_begin SHOT_FOLDER NAME TOOL...: the screenshot folder (SHOT_FOLDER, or a new /tmp/NAME.XXXXXX), the tools
#   and the built program checked, a temporary folder ($work) and the clean-up below;
# - gui_site MODULE...: the program folder copied into $work ($bin), a private home, the embedded engine with its
#   databases in $data_dir ($db is the Data database), the administrator with a password made for this run
#   ($password) and the module packages installed in the order given, by one command script of koAdmin;
# - gui_display: a virtual X display (Xvfb) with the Czech letters on keys of their own and a window manager;
# - gui_login: koKlient started ($client_pid) and logged in as the administrator; gui_stop_client ends it;
# - key, type_text, shot, locate_window, click_at, wait_for_window: what a person does, each followed by a pause
#   of $gui_pause seconds (0.5 unless the script sets it before sourcing).
# The clean-up runs however the script ends (its end, an error, a killed program, Ctrl+C, SIGTERM): it ends
# exactly the processes started here, by their process IDs (the client, the window manager, Xvfb; each asked
# first, killed when it does not end within 5 s) and removes the temporary folder.

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
gui_pause="${gui_pause:-0.5}"
shots=""
work=""
bin=""
data_dir=""
db=""
password=""
xvfb_pid=""
wm_pid=""
client_pid=""
win_x=0
win_y=0

# Ends one process this script started, and collects it.
gui_end() {
    local pid="$1"
    [ -n "$pid" ] || return 0
    if kill "$pid" 2>/dev/null; then
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
}

gui_cleanup() {
    gui_end "$client_pid"
    gui_end "$wm_pid"
    gui_end "$xvfb_pid"
    client_pid=""
    wm_pid=""
    xvfb_pid=""
    if [ -n "$work" ]; then
        rm -rf "$work"
    fi
}

# The Debian package of a tool, for the message that it is missing.
gui_package() {
    case "$1" in
    Xvfb) echo xvfb ;;
    xkbcomp) echo x11-xkb-utils ;;
    import | convert) echo imagemagick ;;
    *) echo "$1" ;;
    esac
}

gui_begin() {
    local folder="$1" name="$2" tool
    shift 2
    shots="${folder:-$(mktemp -d "/tmp/$name.XXXXXX")}"
    mkdir -p "$shots"
    shots="$(cd "$shots" && pwd)"
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "Chybí program $tool (balíček $(gui_package "$tool"))." >&2; exit 2; }
    done
    [ -x "$repo/build/bin/koKlient" ] || { echo "Chybí sestavený program ($repo/build/bin/koKlient): spusťte scripts/build.sh." >&2; exit 2; }
    work="$(mktemp -d /tmp/kolmar-gui.XXXXXX)"
    trap gui_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}

gui_site() {
    # The program folder and a private home.
    cp -a "$repo/build/bin" "$work/bin"
    bin="$work/bin"
    export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
    data_dir="$XDG_DATA_HOME/Kolmar"
    mkdir -p "$data_dir"
    db="$data_dir/Data/Kolmar - Data.sqlite"
    # The embedded engine with its databases in the private data folder.
    printf '[MAIN]\nUseRemoteServerEngine=0\nAliasData=%s\nAliasInternal=%s\nAliasNameData=Kolmar - Data\nAliasNameInternal=Kolmar - Internal\n' \
        "$data_dir/Data" "$data_dir/Internal" >"$bin/Kolmar.ini"
    # The databases, the administrator and the module packages.
    password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
    KOLMAR_SETUP_PASSWORD="$password" "$bin/koSetup" --password-env KOLMAR_SETUP_PASSWORD >"$work/setup.log" 2>&1
    printf 'INSTALL %s\n' "$@" >"$bin/install.txt"
    if ! QT_QPA_PLATFORM=offscreen KOLMAR_ADMIN_PASSWORD="$password" "$bin/koAdmin" install.txt 2>"$work/install.log"; then
        echo "Moduly se nepodařilo nainstalovat:" >&2
        cat "$work/install.log" >&2
        exit 1
    fi
}

gui_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    local display_number
    display_number="$(tr -dc 0-9 <"$work/display")"
    [ -n "$display_number" ] || { echo "Xvfb se nespustil." >&2; exit 1; }
    export DISPLAY=":$display_number" QT_QPA_PLATFORM=xcb
    # The Czech letters get keys of their own: xdotool otherwise lends a key for each letter typed, and a program
    # may read the key before it learns the loan, losing the letter.
    xkbcomp -xkb "$DISPLAY" "$work/keymap.xkb" 2>/dev/null
    python3 - "$work/keymap.xkb" <<'PY'
import re, sys
path = sys.argv[1]
keymap = open(path).read()
codes = re.findall(r'^\s*<(\w+)>\s*=\s*(\d+);', keymap, re.M)
taken = set(re.findall(r'key\s+<(\w+)>', keymap))
free = [name for name, code in codes if name not in taken and int(code) > 8]
letters = 'aacute eacute iacute oacute uacute uring yacute ccaron dcaron ecaron ncaron rcaron scaron tcaron zcaron'.split()
keys = ''.join('    key <%s> { [ %s, %s ] };\n' % (name, letter, letter.capitalize()) for name, letter in zip(free, letters))
keymap = re.sub(r'(xkb_symbols[^{]*\{\n)', lambda m: m.group(1) + keys, keymap, count=1)
open(path, 'w').write(keymap)
PY
    xkbcomp "$work/keymap.xkb" "$DISPLAY" 2>/dev/null
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 1
}

key() { xdotool key --clearmodifiers "$@"; sleep "$gui_pause"; }
type_text() { xdotool type --delay 60 -- "$1"; sleep "$gui_pause"; }
shot() { import -window root "$shots/$1.png"; }
# Positions are relative to the client area of the window last located.
locate_window() {
    local geometry
    geometry="$(xdotool getactivewindow getwindowgeometry --shell 2>/dev/null)" ||
        { echo "Žádné okno není aktivní." >&2; shot failed; return 1; }
    eval "$geometry"
    win_x=$X
    win_y=$Y
}
click_at() { xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1; sleep "$gui_pause"; }
wait_for_window() {
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.2
    done
    echo "Okno \"$1\" se neobjevilo (aktivní je \"$(xdotool getactivewindow getwindowname 2>/dev/null || true)\")." >&2
    shot failed
    return 1
}

# koKlient started in the temporary folder and logged in as the administrator.
gui_login() {
    cd "$work"
    "$bin/koKlient" >"$work/client.log" 2>&1 &
    client_pid=$!
    wait_for_window "Kolmar - Klient"
    sleep 1
    type_text admin
    key Tab
    type_text "$password"
    key Return
    sleep 3
}

gui_stop_client() {
    gui_end "$client_pid"
    client_pid=""
}

# A check of what the program stored: "v pořádku" when the value read ($3) is the one expected ($2), otherwise the
# difference on standard error and failed=1, the script's exit status.
failed=0
expect() {
    if [ "$2" = "$3" ]; then
        echo "v pořádku: $1"
    else
        echo "CHYBA: $1: očekáváno [$2], v databázi [$3]" >&2
        failed=1
    fi
}
