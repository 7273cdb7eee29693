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
# Nothing of the user's is touched (a site of its own in a temporary folder, set up by scripts/gui-common.sh as
# for scripts/gui-question-kinds.sh). Needs a built program folder with the school records modules and the tools
# checked below. Exit status 0 when both results are stored under their pupils and the program ended at
# "Odhlášení".
set -euo pipefail
. "$(dirname "$0")/gui-common.sh"
gui_begin "${1:-}" kolmar-two-pupils Xvfb openbox xdotool xkbcomp import sqlite3 python3
gui_site koValueStore.so koProgress.so koTextAndMedia.so koPrintReports.so koVyuka.so koEvidenceBase.so koVyukaEvidenceLink.so
gui_display

# The school: the shared-account login mode, a class, a unit of five classic questions with three answers each
# (the first correct), and a published test drawing all five.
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

gui_login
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
expect "výsledky obou žáků" "Nováková Jana|4.A|1|5;Dvořák Petr|4.A|1|4" \
    "$(rows "SELECT FullName, Zarazeni, Vyhodnoceno, PocetZobrazenych FROM sznGVItems WHERE ForPrint = 0 ORDER BY ID" | paste -sd ';' -)"
expect "neukončené pokusy" 0 "$(rows "SELECT Count(*) FROM sznGVItems WHERE ForPrint = 0 AND Vyhodnoceno = 0")"
expect "program skončil Odhlášením" 1 "$ended"
expect "návratový kód programu" 0 "$status"
echo "Snímky obrazovky: $shots"
exit "$failed"
