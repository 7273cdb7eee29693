#!/usr/bin/env bash
# Two pupils examined one after the other on one workstation, without the program being started again: on a
# virtual X display with a window manager, koKlient logs in once; the school's login mode is the shared account,
# so each pupil types a name and class before the examination. The first pupil opens "Procházení výukových
# materiálů a zkoušení" from the catalogue, starts the test, answers every question and evaluates it, ends with
# "Konec" and closes the launcher; the second opens the function again by keyboard, answers three questions,
# evaluates, and closes the examination window with Alt+F4 (the title bar's close). The teacher's "Výsledky
# zkoušení" then lists both, and "Odhlášení" ends the program with exit status 0. Screenshots of every stage are
# kept, and the stored results are checked.
#
# Usage: scripts/gui-two-pupils.sh [SHOT_FOLDER]   (default: a new folder under /tmp, printed at the end)
#
# Nothing of the user's is touched (a site of its own in a temporary folder, as scripts/gui-question-kinds.sh
# makes). Needs a built program folder with the school records modules and the tools checked below. Exit status
# 0 when both results are stored under their pupils and the program ended at "Odhlášení".
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
shots="${1:-$(mktemp -d /tmp/kolmar-two-pupils.XXXXXX)}"
mkdir -p "$shots"
shots="$(cd "$shots" && pwd)"
for tool in Xvfb openbox xdotool xkbcomp import sqlite3 python3; do
    command -v "$tool" >/dev/null || { echo "Chybí program $tool (balíčky xvfb openbox xdotool x11-xkb-utils imagemagick sqlite3 python3)." >&2; exit 2; }
done
[ -x "$repo/build/bin/koKlient" ] || { echo "Chybí sestavený program ($repo/build/bin/koKlient): spusťte scripts/build.sh." >&2; exit 2; }

work="$(mktemp -d /tmp/kolmar-gui.XXXXXX)"
xvfb_pid=""
wm_pid=""
client_pid=""
cleanup() {
    # Each one ended whatever the last one's exit status was (a killed program's wait fails).
    for pid in "$client_pid" "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# The program folder and a private home.
cp -a "$repo/build/bin" "$work/bin"
bin="$work/bin"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
data_dir="$XDG_DATA_HOME/Kolmar"
mkdir -p "$data_dir"
# The embedded engine with its databases in the private data folder.
printf '[MAIN]\nUseRemoteServerEngine=0\nAliasData=%s\nAliasInternal=%s\nAliasNameData=Kolmar - Data\nAliasNameInternal=Kolmar - Internal\n' \
    "$data_dir/Data" "$data_dir/Internal" >"$bin/Kolmar.ini"

# The site: databases, the administrator with a password made for this run, the module packages in the order
# of their links, by one command script of koAdmin.
password="$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)"
KOLMAR_SETUP_PASSWORD="$password" "$bin/koSetup" --password-env KOLMAR_SETUP_PASSWORD >"$work/setup.log" 2>&1
printf 'INSTALL %s\n' koValueStore.so koProgress.so koTextAndMedia.so koPrintReports.so koVyuka.so koEvidenceBase.so koVyukaEvidenceLink.so >"$bin/install.txt"
if ! QT_QPA_PLATFORM=offscreen KOLMAR_ADMIN_PASSWORD="$password" "$bin/koAdmin" install.txt 2>"$work/install.log"; then
    echo "Moduly se nepodařilo nainstalovat:" >&2
    cat "$work/install.log" >&2
    exit 1
fi

# A virtual display with a window manager; the client logs in as the administrator.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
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

# The school: the shared-account login mode, a class, a unit of five classic questions with three answers each
# (the first correct), and a published test drawing all five.
db="$data_dir/Data/Kolmar - Data.sqlite"
sqlite3 "$db" <<'SQL'
UPDATE prmSkoly SET PrihlasovaniStudentu = 0;
INSERT INTO sznTrid (Nazev) VALUES ('4.A');
INSERT INTO sznTemCelky (ID, Nazev, ParentID, BodovaniOtazek, BodyOdpChyba, BodyOdpSpravne, Public) VALUES (1, 'Zlomky', -1, 0, 0, 1, 1);
INSERT INTO sznOtazky (ID, TemCelekID, TypOtazky) VALUES (1, 1, 0), (2, 1, 0), (3, 1, 0), (4, 1, 0), (5, 1, 0);
INSERT INTO sznOdpKlas (OtazkaID, Spravna) SELECT o.ID, a.s FROM sznOtazky o, (SELECT 1 AS s UNION ALL SELECT 0 UNION ALL SELECT 0) a;
INSERT INTO sznVMFolders (ID, ParentID, Nazev) VALUES (1, -1, 'Matematika');
INSERT INTO sznVMList (ID, FolderID, Nazev, Publikovat, Typ, UserID) VALUES (1, 1, 'Test zlomky', 1, 2, 1);
INSERT INTO sznVMItems (ID, ListID, OrderNr, Typ, ALLNazev, TSTHasTimeLimit, TSTTimeLimit, TSTShowResults, TSTAllowMoving,
    FontSize, FontBold, FontItalic, FontUnderline, PRKTSTMixSeparate) VALUES (1, 1, 1, 2, 'Test zlomky', 0, 0, 0, 1, 10, 0, 0, 0, 0);
INSERT INTO sznVMItemTst (ItemsID, OrderNr, TemCelekID, AutoPocOt1, AutoPocOt2, AutoPocOt3, AutoPocOt4, AutoPocOt5, AutoMask1,
    AutoMask2, AutoMask3, AutoMask4, AutoMask5, AutoUseSubTemCelky, OmezitOdpKlas, OmezitOdpObr, OmezitOdpPrir)
    VALUES (1, 1, 1, 5, 0, 0, 0, 0, 'TTTTT', 'FFFFF', 'FFFFF', 'FFFFF', 'FFFFF', 0, 0, 0, 0);
SQL

key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
type_text() { xdotool type --delay 60 -- "$1"; sleep 0.5; }
shot() { import -window root "$shots/$1.png"; }
win_x=0
win_y=0
locate_window() {
    eval "$(xdotool getactivewindow getwindowgeometry --shell)"
    win_x=$X
    win_y=$Y
}
click_at() { xdotool mousemove $((win_x + $1)) $((win_y + $2)) click 1; sleep 0.5; }
wait_for_window() {
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow getwindowname 2>/dev/null || true)" = "$1" ] && return 0
        sleep 0.2
    done
    echo "Okno \"$1\" se neobjevilo (aktivní je \"$(xdotool getactivewindow getwindowname 2>/dev/null || true)\")." >&2
    shot failed
    return 1
}
# The examination window (its default size): "Vyhodnotit", then "Konec" in the same place.
evaluate() {
    locate_window
    click_at 945 655
    sleep 1
}
# A pupil: the function opened from the catalogue (its row focused), name and class, the launcher's default
# button; aAnswered questions answered (the first row ticked) and left with Enter, then evaluated.
pupil() {
    local name="$1" answered="$2" prefix="$3"
    key Return
    wait_for_window "Kolmar - Klient"
    type_text "$name"
    key Tab
    key Down
    shot "${prefix}_1_jmeno"
    key Return
    wait_for_window "Kolmar - Klient (Výuka)"
    shot "${prefix}_2_vyber"
    key Return
    wait_for_window "Kolmar - Klient (Scholix)"
    sleep 1
    shot "${prefix}_3_test"
    for _ in $(seq "$answered"); do
        key space
        key Return
    done
    evaluate
    shot "${prefix}_4_vysledek"
}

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
shot 0_katalog
# "Procházení výukových materiálů a zkoušení": the first function of "Výuka", the tenth row of the catalogue.
key Down Down Down Down Down Down Down Down Down
pupil "Nováková Jana" 5 1
# "Konec" ends the examination; the launcher comes back and is closed with Esc.
evaluate
wait_for_window "Kolmar - Klient (Výuka)"
key Escape
wait_for_window "Kolmar - Klient"
sleep 1
shot 1_5_katalog
pupil "Dvořák Petr" 3 2
key alt+F4
wait_for_window "Kolmar - Klient (Výuka)"
key Escape
wait_for_window "Kolmar - Klient"
sleep 1
shot 2_5_katalog
# The teacher's results: "Výsledky zkoušení", the last function of "Výuka".
key Down Down Down Down
key Return
wait_for_window "Výsledky zkoušení"
sleep 1
shot 3_vysledky
key Escape
wait_for_window "Kolmar - Klient"
# "Odhlášení" in the side bar ends the program.
locate_window
click_at 54 110
for _ in $(seq 50); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.2; done
ended=1
kill -0 "$client_pid" 2>/dev/null && ended=0
status=0
if [ "$ended" = 1 ]; then
    wait "$client_pid" || status=$?
    client_pid=""
fi

rows() { sqlite3 "$db" "$1"; }
failed=0
expect() {
    if [ "$2" = "$3" ]; then
        echo "v pořádku: $1"
    else
        echo "CHYBA: $1: očekáváno [$2], v databázi [$3]" >&2
        failed=1
    fi
}
expect "výsledky obou žáků" "Nováková Jana|4.A|1|5;Dvořák Petr|4.A|1|4" \
    "$(rows "SELECT FullName, Zarazeni, Vyhodnoceno, PocetZobrazenych FROM sznGVItems WHERE ForPrint = 0 ORDER BY ID" | paste -sd ';' -)"
expect "neukončené pokusy" 0 "$(rows "SELECT Count(*) FROM sznGVItems WHERE ForPrint = 0 AND Vyhodnoceno = 0")"
expect "program skončil Odhlášením" 1 "$ended"
expect "návratový kód programu" 0 "$status"
echo "Snímky obrazovky: $shots"
exit "$failed"
