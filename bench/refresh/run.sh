#!/usr/bin/env bash
# One status refresh on a 10,000-row register with 500 extra processes, and
# the program's processor use while its window sits open for 60 seconds.
#   bash bench/refresh/run.sh [ROWS] [EXTRA_PROCESSES] [IDLE_SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rows="${1:-10000}"
extra="${2:-500}"
idle="${3:-60}"
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF -DKOREKTA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target refresh_bench korekta korekta-cli >/dev/null

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

address=$("$build/bin/korekta-cli" probe address)
mkdir -p "$work/srv/Upgrade/Velmar" "$work/ws" "$work/temp"
for p in ps pm rj; do printf 'build\n' > "$work/ws/$p.exe"; done
touch -d '2020-11-03' "$work/ws/ps.exe" "$work/ws/pm.exe"
python3 - "$work/srv/Upgrade/Velmar/CONC.xml" "$rows" "$address" "$work/ws" <<'PY'
import sys
path, rows, address, ws = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
programs = [("RARIROROR ER", "ps.exe"), ("DEZURIREV OZ", "pm.exe"), ("ZURUZAVIR UV", "rj.exe")]
with open(path, "w", encoding="utf-8") as f:
    f.write('<?xml version="1.0" encoding="utf-8"?>\n<FDBS Version="15"><Manager><TableList><Table Name="CONC0000">'
            '<ColumnList><Column Name="id" DataType="Int32"/><Column Name="ip" DataType="AnsiString" Size="15"/>'
            '<Column Name="sys" DataType="AnsiString" Size="20"/><Column Name="sexe" DataType="AnsiString" Size="250"/>'
            '<Column Name="opc" DataType="AnsiString" Size="10"/></ColumnList><ConstraintList/><ViewList/><RowList>\n')
    for i in range(rows - 3):
        host = i // 3
        f.write(f'<Row RowID="{i}"><Original id="{i}" ip="10.{host // 65536 % 256}.{host // 256 % 256}.{host % 256}" '
                f'sys="{programs[i % 3][0]}" sexe="C:/Stanowisko{host}/{programs[i % 3][1]}" opc="CONNECT"/></Row>\n')
    for k, (sys_name, exe) in enumerate(programs):
        f.write(f'<Row RowID="{rows - 3 + k}"><Original id="{rows + k}" ip="{address}" sys="{sys_name}" '
                f'sexe="C:{ws}/{exe}" opc="CONNECT"/></Row>\n')
    f.write('</RowList></Table></TableList><RelationList/></Manager></FDBS>\n')
PY

# Idle: the program with its window open, refreshing every second.
if /usr/bin/python3 tests/support/pyftpd_server.py "$work/srv" korekta demo-haslo 21 > "$work/port" 2>/dev/null &
then pids+=("$!"); fi
sleep 1
if [ ! -s "$work/port" ]; then
    echo "idle: port 21 cannot be bound here; skipped"
    "$build/bench/refresh_bench" "$work/srv/Upgrade/Velmar/CONC.xml" "$extra"
    exit 0
fi
TEMP="$work/temp" QT_QPA_PLATFORM=offscreen "$build/bin/korekta" >/dev/null 2>&1 &
program=$!
pids+=("$program")
# The download, its 2-second pause and the first refresh come first.
for _ in $(seq 100); do [ -s "$work/temp/CONC.xml" ] && break; sleep 0.1; done
sleep 5
# The scheduler's own count of time on a processor (nanoseconds, all threads);
# the tick-sampled utime/stime over-charge a process that wakes on the tick.
oncpu() { cat /proc/$program/task/*/schedstat | awk '{ s += $1 } END { print s }'; }
before=$(oncpu)
sleep "$idle"
after=$(oncpu)
awk -v b="$before" -v a="$after" -v s="$idle" \
    'BEGIN { printf "idle for %d s with the window open: %.1f ms on a processor, %.3f %% of one core\n", s, (a - b) / 1e6, 100 * (a - b) / 1e9 / s }'
kill "$program" 2>/dev/null || true

# The refresh itself, after the idle measurement so that its extra processes do not disturb it.
"$build/bench/refresh_bench" "$work/srv/Upgrade/Velmar/CONC.xml" "$extra"
