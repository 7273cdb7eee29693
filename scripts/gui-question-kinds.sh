#!/usr/bin/env bash
# Writes one test question of each of the five kinds through koKlient as a teacher does, with keyboard and
# mouse only, on a virtual X display with a window manager: the question created, its answers typed, saved,
# reopened with F2, one answer changed, saved again. Then the rows are read from the database and a
# screenshot of each kind is kept.
#
# Usage: scripts/gui-question-kinds.sh [SHOT_FOLDER]   (default: a new folder under /tmp, printed at the end)
#
# Nothing of the user's is touched: the program folder build/bin is copied into a temporary folder, the site
# (embedded databases, administrator, modules) is set up there as scripts/run.sh does, and HOME,
# XDG_DATA_HOME and XDG_CONFIG_HOME point into it. Needs a built program folder (scripts/build.sh) and the
# tools checked below. Exit status 0 when every kind's rows are as typed.
set -euo pipefail
gui_pause=0.4
. "$(dirname "$0")/gui-common.sh"
gui_begin "${1:-}" kolmar-question-kinds Xvfb openbox xdotool xkbcomp import convert sqlite3 python3 xxd
gui_site koValueStore.so koProgress.so koTextAndMedia.so koPrintReports.so koVyuka.so
gui_display

# What the teacher does. Positions inside the thematic units window are relative to its client area, as the
# window lays itself out at its default size (1040 x 700); every answer row of a kind is the same height.
# A picture chosen in the file dialog of the picture row's load button at (x, y).
load_picture() {
    click_at "$1" "$2"
    wait_for_window "Načíst ze souboru"
    type_text "$3"
    key Return
    wait_for_window "Tematické celky učiva"
}
# A 60 x 40 picture file of one colour (hexadecimal RGB).
picture() { convert -size 60x40 "xc:#$1" "$work/$1.png"; echo "$work/$1.png"; }

gui_login
# The catalogue: "Příprava tematických celků učiva", the second function of "Výuka".
key Down Down Down Down Return
wait_for_window "Tematické celky učiva"
sleep 1
locate_window
click_at 28 54
key Down Return
wait_for_window "Parametry tematického celku"
type_text "Optika"
key Tab
type_text "Jan Novák"
key Return
wait_for_window "Tematické celky učiva"
key alt+4
sleep 1

row=26       # height of a text row and the 2 pixels below it
first=224    # the middle of the first row's text
new_question() {
    key "$1"
    sleep 1
    key ctrl+n
    sleep 1
    type_text "$2"
}
save() { key ctrl+s; sleep 1; }

# 0 Klasické: two choices, the first correct; then its text changed.
new_question alt+k "Kdy se paprsek láme ke kolmici?"
click_at 761 $first; type_text "Při přechodu do hustšího prostředí"; click_at 490 $((first + 1))
click_at 761 $((first + row)); type_text "Nikdy"
save; key F2
click_at 761 $first; key ctrl+a; type_text "Vždy při přechodu do opticky hustšího prostředí"
save; shot kind0-klasicke

# 1 Obrázkové: a red picture (correct) and a grey one; then the first becomes a blue one, not correct.
picture_row=83
new_question alt+o "Vyberte barvy duhy."
click_at 490 $((first + 1)); load_picture 822 $((first + 3)) "$(picture FF0000)"
load_picture 822 $((first + 3 + picture_row)) "$(picture 808080)"
save; key F2
click_at 490 $((first + 1)); load_picture 582 $((first + 2)) "$(picture 0000FF)"
save; shot kind1-obrazkove

# 2 Přiřazovací: two pairs; then the right side of the first changed.
new_question alt+p "Přiřaďte přístroje k jevům."
click_at 619 $first; type_text "Lupa"; click_at 889 $first; type_text "Zvětšení"
click_at 619 $((first + row)); type_text "Zrcadlo"; click_at 889 $((first + row)); type_text "Odraz"
save; key F2
click_at 889 $first; key ctrl+a; type_text "Zvětšený obraz"
save; shot kind2-prirazovaci

# 3 Seřazovací: three items; then the first one longer.
new_question alt+s "Seřaďte barvy duhy."
click_at 759 $first; type_text "Červená"
click_at 759 $((first + row)); type_text "Oranžová"
click_at 759 $((first + 2 * row)); type_text "Žlutá"
save; key F2
click_at 759 $first; key ctrl+End; type_text " barva"
save; shot kind3-serazovaci

# 4 Doplňovací: one accepted answer; then it is changed and Tab leads to the empty row for a second one.
new_question alt+d "Doplňte: Světlo se šíří ..."
click_at 759 $first; type_text "přímočaře"
save; key F2
click_at 759 $first; key ctrl+a; type_text "přímo"; key Tab; type_text "rovně"
save; shot kind4-doplnovaci

gui_stop_client

# The rows in the database: each question with its answers in ID order, texts read from their compressed RTF,
# pictures by the colour of their middle pixel.
rows() { sqlite3 -separator '|' "$db" "$1"; }
plain() {
    # A stored rich text (zlib-compressed RTF, as hex) or plain text: its text.
    python3 - "$1" <<'PY'
import re, sys, zlib
raw = bytes.fromhex(sys.argv[1])
try:
    rtf = zlib.decompress(raw).decode('latin-1')
except zlib.error:
    print(raw.decode('utf-8')); sys.exit()
out, depth, skip, i = [], 0, [], 0
skipping = lambda: bool(skip) and skip[-1] <= depth
while i < len(rtf):
    c = rtf[i]
    if c == '{':
        depth += 1; i += 1
        m = re.match(r'\{(\\\*|\\(fonttbl|colortbl|stylesheet|info)\b)', rtf[i - 1:])
        if m and not skipping(): skip.append(depth)
    elif c == '}':
        if skip and skip[-1] == depth: skip.pop()
        depth -= 1; i += 1
    elif c == '\\':
        m = re.match(r"\\(u(-?\d+) ?\\?'?[0-9a-f]{0,2}|'([0-9a-f]{2})|([a-z]+)(-?\d+)? ?|(.))", rtf[i:])
        i += len(m.group(0))
        if skipping(): continue
        if m.group(2): out.append(chr(int(m.group(2)) % 65536))
        elif m.group(3): out.append(bytes([int(m.group(3), 16)]).decode('cp1250'))
        elif m.group(4) == 'par' and out: out.append('\n')
        elif m.group(6): out.append(m.group(6))
    else:
        if not skipping() and c not in '\r\n': out.append(c)
        i += 1
print(''.join(out).strip())
PY
}
colour() {
    printf '%s' "$1" | xxd -r -p >"$work/picture.bin"
    convert "$work/picture.bin" -format '%[hex:p{30,20}]' info: 2>/dev/null | cut -c1-6
}

question() { rows "SELECT ID FROM sznOtazky WHERE TypOtazky = $1 ORDER BY ID LIMIT 1"; }
joined() { paste -sd ';' -; }

expect "počet otázek" 5 "$(rows 'SELECT Count(*) FROM sznOtazky')"
expect "GUID otázek velkými písmeny" 5 "$(rows "SELECT Count(*) FROM sznOtazky WHERE GUID = Upper(GUID) AND GUID LIKE '{%}'")"
klas="$(question 0)"
expect "Klasické" "Vždy při přechodu do opticky hustšího prostředí|1;Nikdy|0" "$(
    rows "SELECT hex(Odpoved), Spravna FROM sznOdpKlas WHERE OtazkaID = $klas ORDER BY ID" |
        while IFS='|' read -r text spravna; do echo "$(plain "$text")|$spravna"; done | joined)"
obr="$(question 1)"
expect "Obrázkové" "0000FF|0;808080|0" "$(
    rows "SELECT hex(Obrazek), Spravna FROM sznOdpObr WHERE OtazkaID = $obr ORDER BY ID" |
        while IFS='|' read -r bytes spravna; do echo "$(colour "$bytes")|$spravna"; done | joined)"
prir="$(question 2)"
expect "Přiřazovací" "Lupa|Zvětšený obraz;Zrcadlo|Odraz" "$(
    rows "SELECT hex(\"Left\"), hex(\"Right\") FROM sznOdpPrir WHERE OtazkaID = $prir ORDER BY ID" |
        while IFS='|' read -r left right; do echo "$(plain "$left")|$(plain "$right")"; done | joined)"
ser="$(question 3)"
expect "Seřazovací" "Červená barva;Oranžová;Žlutá" "$(
    rows "SELECT hex(Odpoved) FROM sznOdpSer WHERE OtazkaID = $ser ORDER BY ID" | while read -r text; do plain "$text"; done | joined)"
dopl="$(question 4)"
expect "Doplňovací" "přímo;rovně" "$(
    rows "SELECT hex(Odpoved) FROM sznOdpDopl WHERE OtazkaID = $dopl ORDER BY ID" | while read -r text; do plain "$text"; done | joined)"
expect "zadání doplňovací otázky" "Doplňte: Světlo se šíří ..." "$(plain "$(rows "SELECT hex(Zadani) FROM sznOtazky WHERE ID = $dopl")")"

echo "Snímky obrazovky: $shots"
exit "$failed"
