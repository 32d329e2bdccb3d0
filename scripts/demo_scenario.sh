#!/usr/bin/env bash
# The demonstration: a demo workstation and a demo update server under one
# folder, a real FTP server (pyftpdlib) on 127.0.0.1 port 21 with the built-in
# demo account, and the program's main window.
#
#   scripts/demo_scenario.sh KOREKTA KOREKTA_CLI [--check | --late-click]
#
# With a display the window opens for the operator. Without one the program
# runs under Xvfb: a screenshot after the first refresh, START pressed with
# xdotool, the closing dialog closed, a second screenshot; both paths and the
# workstation folder before and after are printed. --check verifies the
# files afterwards (exit 1 when wrong, 77 when this machine cannot run it).
# --late-click serves the register slowly and clicks START and "Zamknij"
# while the window waits for it: neither may act once the download is over,
# and START clicked afterwards must work at once.
set -euo pipefail
program="$1"
cli="$2"
check="${3:-}"
here="$(cd "$(dirname "$0")/.." && pwd)"
skip() { echo "demo: $*" >&2; exit "$([ -n "$check" ] && echo 77 || echo 1)"; }
fail() { echo "check: $*" >&2; exit 1; }

demo="${KOREKTA_DEMO_DIR:-$here/build/demo}"
rm -rf "$demo"
ws="$demo/workstation"
srv="$demo/server"
mkdir -p "$ws/Produkcja" "$ws/Manager" "$ws/Rejestracja" "$srv/Upgrade/Velmar" "$demo/temp" "$demo/screenshots"

address=$("$cli" probe address)
[ -n "$address" ] || skip "this host name resolves to no IPv4 address"

# The workstation: two executables last written in 2020, one in 2022, an updater beside one.
printf 'old production system build\n' > "$ws/Produkcja/ps.exe"
printf 'old production manager build\n' > "$ws/Manager/pm.exe"
printf 'production recorder build of 2022\n' > "$ws/Rejestracja/rj.exe"
printf 'updater\n' > "$ws/Produkcja/UpdateRB.exe"
touch -d '2020-11-03 10:00' "$ws/Produkcja/ps.exe" "$ws/Produkcja/UpdateRB.exe"
touch -d '2020-12-18 14:30' "$ws/Manager/pm.exe"
touch -d '2022-02-07 09:15' "$ws/Rejestracja/rj.exe"

# The server: the new builds and the register in its writer's form.
printf 'NEW production system build\n' > "$srv/Upgrade/Velmar/ps.exe"
printf 'NEW production manager build\n' > "$srv/Upgrade/Velmar/pm.exe"
printf 'NEW production recorder build\n' > "$srv/Upgrade/Velmar/rj.exe"
row() { # RowID id sys path
    printf '          <Row RowID="%s">\n            <Original id="%s" ip="%s" sys="%s" sexe="C:%s" opc="CONNECT"/>\n          </Row>\n' \
        "$1" "$2" "$address" "$3" "$4"
}
{
    printf '<?xml version="1.0" encoding="utf-8"?>\n<FDBS Version="15">\n  <Manager UpdatesRegistry="True">\n'
    printf '    <TableList>\n      <Table Name="CONC0000" SourceName="unv.&quot;CONC0000&quot;" SourceID="1">\n'
    printf '        <ColumnList>\n'
    printf '          <Column Name="id" SourceName="id" DataType="Int32" Searchable="True" AllowNull="True" Base="True"/>\n'
    printf '          <Column Name="ip" SourceName="ip" DataType="AnsiString" Size="15" Searchable="True" AllowNull="True" Base="True"/>\n'
    printf '          <Column Name="sys" SourceName="sys" DataType="AnsiString" Size="20" Searchable="True" AllowNull="True" Base="True"/>\n'
    printf '          <Column Name="sexe" SourceName="sexe" DataType="AnsiString" Size="250" Searchable="True" AllowNull="True" Base="True"/>\n'
    printf '          <Column Name="opc" SourceName="opc" DataType="AnsiString" Size="10" Searchable="True" AllowNull="True" Base="True"/>\n'
    printf '        </ColumnList>\n        <ConstraintList/>\n        <ViewList/>\n        <RowList>\n'
    row 0 51401 "RARIROROR ER" "$ws/Produkcja/ps.exe"
    row 1 51402 "DEZURIREV OZ" "$ws/Manager/pm.exe"
    row 2 51403 "ZURUZAVIR UV" "$ws/Rejestracja/rj.exe"
    printf '        </RowList>\n      </Table>\n    </TableList>\n    <RelationList/>\n'
    printf '    <UpdatesJournal SavePoint="0">\n      <Changes/>\n    </UpdatesJournal>\n  </Manager>\n</FDBS>\n'
} > "$srv/Upgrade/Velmar/CONC.xml"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap cleanup EXIT

# The update server on port 21 with the demo account built into the program.
fault=""
[ "$check" = --late-click ] && fault="slow:CONC.xml"
KOREKTA_FTP_FAULT="$fault" /usr/bin/python3 "$here/tests/support/pyftpd_server.py" "$srv" korekta demo-haslo 21 \
    > "$demo/ftp.port" 2> "$demo/ftp.log" &
pids+=("$!")
for _ in $(seq 50); do [ -s "$demo/ftp.port" ] && break; sleep 0.1; done
[ -s "$demo/ftp.port" ] || skip "port 21 cannot be bound: $(tail -n 1 "$demo/ftp.log")"

# A program package sent to the update server and fetched back through
# korekta-cli with the built-in account: packed into a cabinet beside the
# executable, uploaded into //Upgrade/Ramplo/, listed, then downloaded into
# another folder and unpacked there.
if [ "$check" != --late-click ]; then
    packages="$demo/packages"
    mkdir -p "$packages/build"
    head -c 300000 /dev/urandom > "$packages/build/Ramplo.exe"
    echo "package: korekta-cli package send $packages/build/Ramplo.exe //Upgrade/Ramplo/"
    sent=$("$cli" package send "$packages/build/Ramplo.exe" //Upgrade/Ramplo/) || fail "the package was not sent"
    echo "  on the server: $sent"
    echo "  korekta-cli package list //Upgrade/Ramplo/: $("$cli" package list //Upgrade/Ramplo/ | tr '\n' ' ')"
    fetched=$("$cli" package fetch "$sent" "$packages/fetched") || fail "the package was not fetched"
    echo "  fetched back and unpacked: $fetched"
    cmp -s "$packages/build/Ramplo.exe" "$fetched" || fail "the fetched program differs from the one sent"
    echo "  the same bytes as the executable sent"
fi

listing() { (cd "$ws" && find . -type f -printf '%p\t%s bytes\t%TY-%Tm-%Td %TH:%TM\n' | sort); }
echo "workstation $ws before:"
listing

export TEMP="$demo/temp"
if [ -n "${DISPLAY:-}" ] && [ -z "$check" ] && xdpyinfo >/dev/null 2>&1; then
    "$program"
    echo "workstation $ws after:"
    listing
    exit 0
fi

display=":$((70 + RANDOM % 20))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=("$!")
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || skip "Xvfb cannot start"

# The first window whose title matches $1, waiting up to $2 tenths of a
# second; else $3 and the program's log, and the demo fails.
wait_for_window() {
    local found=""
    for _ in $(seq "$2"); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep 0.1
    done
    echo "demo: $3" >&2
    cat "$demo/program.log" >&2
    exit 1
}

QT_QPA_PLATFORM=xcb "$program" > "$demo/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
window=$(wait_for_window '^\*\*\*$' 150 "the main window did not appear")

if [ "$check" = --late-click ]; then
    # START, then "Zamknij": while the register download waits on the
    # server, and again in the pause after it, while the window still blocks.
    click_start_and_close() {
        xdotool mousemove --window "$window" 399 217 click 1
        xdotool mousemove --window "$window" 485 219 click 1
    }
    sleep 0.5
    click_start_and_close
    for _ in $(seq 100); do [ -s "$demo/temp/CONC.xml" ] && break; sleep 0.05; done
    [ -s "$demo/temp/CONC.xml" ] || fail "the register never arrived"
    click_start_and_close
    sleep 4 # the rest of the transfer's pause and the first refresh
    kill -0 "$program_pid" 2>/dev/null || fail "\"Zamknij\" clicked during the download closed the program"
    [ -z "$(xdotool search --name '^Information$' 2>/dev/null || true)" ] ||
        fail "START clicked during the download ran the correction"
    grep -q old "$ws/Produkcja/ps.exe" || fail "START clicked during the download replaced a program"
    # START after the download works at once.
    xdotool mousemove --window "$window" 399 217 click 1
    wait_for_window '^Information$' 300 "START after the download did nothing" > /dev/null
    grep -q NEW "$ws/Produkcja/ps.exe" || fail "START after the download did not correct"
    echo "check: passed"
    exit 0
fi

# The first refresh follows the register download and its 2-second pause.
for _ in $(seq 100); do
    [ -z "$(xdotool search --name 'PRZERZUT' 2>/dev/null || true)" ] && [ -s "$demo/temp/CONC.xml" ] && break
    sleep 0.1
done
sleep 3
first="$demo/screenshots/after_refresh.png"
import -window "$window" "$first"

xdotool mousemove --window "$window" 399 217 click 1
# The correction run: two downloads with their pauses, then the closing dialog.
dialog=$(wait_for_window '^Information$' 300 "no closing dialog")
sleep 0.5
closing="$demo/screenshots/closing_dialog.png"
import -window "$dialog" "$closing"
xdotool windowfocus --sync "$dialog" key Return 2>/dev/null || xdotool key --window "$dialog" Return
sleep 1
second="$demo/screenshots/after_start.png"
import -window "$window" "$second"

echo "workstation $ws after:"
listing
echo "screenshots: $first $second ($closing)"

# The upgrade transfer window in place of the main one, on its send page:
# Start packs the executable and sends it with the built-in account.
QT_QPA_PLATFORM=xcb "$program" --upgrade write "$packages/build/Ramplo.exe" //Upgrade/Okno/ > "$demo/upgrade.log" 2>&1 &
upgrade_pid=$!
pids+=("$upgrade_pid")
upgrade=$(wait_for_window '^UPGRADE RBX\*$' 150 "the upgrade transfer window did not appear")
sleep 0.5
upgrade_shot="$demo/screenshots/upgrade_send.png"
import -window "$upgrade" "$upgrade_shot"
xdotool mousemove --window "$upgrade" 204 133 click 1
sent_box=$(wait_for_window '^korekta$' 300 "no message after Start on the send page")
sleep 0.5
import -window "$sent_box" "$demo/screenshots/upgrade_sent.png"
xdotool windowfocus --sync "$sent_box" key Return 2>/dev/null || xdotool key --window "$sent_box" Return
echo "upgrade window: sent $(ls "$srv/Upgrade/Okno/" 2>/dev/null | tr '\n' ' ')(screenshots: $upgrade_shot, $demo/screenshots/upgrade_sent.png)"
sleep 0.5
xdotool mousemove --window "$upgrade" 270 134 click 1 # "Wyjdź" ends the program
for _ in $(seq 50); do kill -0 "$upgrade_pid" 2>/dev/null || break; sleep 0.1; done

if [ "$check" = --check ]; then
    grep -q NEW "$ws/Produkcja/ps.exe" && grep -q NEW "$ws/Manager/pm.exe" || { echo "check: new builds missing" >&2; exit 1; }
    grep -q '2022' "$ws/Rejestracja/rj.exe" || { echo "check: the current build was replaced" >&2; exit 1; }
    grep -q old "$ws/Produkcja/ps.exx" && grep -q old "$ws/Manager/pm.exx" || { echo "check: backups missing" >&2; exit 1; }
    [ ! -e "$ws/Produkcja/UpdateRB.exe" ] || { echo "check: the updater is still there" >&2; exit 1; }
    [ ! -e "$ws/Rejestracja/rj.exx" ] || { echo "check: a current program was backed up" >&2; exit 1; }
    [ -s "$srv/Upgrade/Okno/Ramplo.cab" ] || { echo "check: the upgrade window sent nothing" >&2; exit 1; }
    kill -0 "$upgrade_pid" 2>/dev/null && { echo "check: the upgrade window did not end the program" >&2; exit 1; }
    echo "check: passed"
fi
