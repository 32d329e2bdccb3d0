#!/usr/bin/env bash
# Cabinets: korekta-cli cab against gcab (packing) and cabextract (extracting)
# on 100 MiB of executable-like data (this machine's shared libraries) and
# 100 MiB of text, alternating, ROUNDS rounds each; medians of the wall time,
# the output sizes, the peak memory, and the cost of the progress events.
#   bash bench/cab/run.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds="${1:-5}"
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target korekta-cli >/dev/null
cli="$PWD/$build/bin/korekta-cli"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
size=$((100 * 1024 * 1024))
set +o pipefail # head ends the concatenation early on purpose
find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -print0 | sort -z | xargs -0 cat 2>/dev/null |
    head -c "$size" > "$work/exe.bin"
find /usr/share/doc /usr/include -type f \( -name '*.h' -o -name 'copyright' -o -name '*.txt' \) -print0 | sort -z |
    xargs -0 cat 2>/dev/null | head -c "$size" > "$work/text.txt"
while [ "$(stat -c %s "$work/text.txt")" -lt "$size" ]; do
    cat "$work/text.txt" "$work/text.txt" | head -c "$size" > "$work/text2.txt" && mv "$work/text2.txt" "$work/text.txt"
done
set -o pipefail

measure() { # prints "wall_seconds peak_kb" of a command
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
    cat "$work/time"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

for kind in exe.bin text.txt; do
    src="$work/$kind"
    for f in ours.t gcab.t ours.m gcab.m prog.t xo.t xc.t xo.m xc.m; do : > "$work/$f"; done
    for _ in $(seq "$rounds"); do
        rm -f "$work/ours.cab" "$work/gcab.cab" "$work/prog.cab"
        read -r t m < <(measure "$cli" cab pack "$work/ours.cab" "$src")
        echo "$t" >> "$work/ours.t"; echo "$m" >> "$work/ours.m"
        read -r t m < <(cd "$work" && measure gcab -cz "$work/gcab.cab" "$kind")
        echo "$t" >> "$work/gcab.t"; echo "$m" >> "$work/gcab.m"
        read -r t m < <(measure "$cli" cab pack --progress "$work/prog.cab" "$src")
        echo "$t" >> "$work/prog.t"
        rm -rf "$work/xo" "$work/xc"; mkdir -p "$work/xo" "$work/xc"
        read -r t m < <(measure "$cli" cab extract "$work/ours.cab" "$work/xo")
        echo "$t" >> "$work/xo.t"; echo "$m" >> "$work/xo.m"
        read -r t m < <(measure cabextract -q -d "$work/xc" "$work/ours.cab")
        echo "$t" >> "$work/xc.t"; echo "$m" >> "$work/xc.m"
        cmp -s "$src" "$work/xo/$kind" || { echo "bench: extraction differs" >&2; exit 1; }
    done
    ours=$(stat -c %s "$work/ours.cab"); theirs=$(stat -c %s "$work/gcab.cab")
    po=$(median < "$work/ours.t"); pg=$(median < "$work/gcab.t"); pp=$(median < "$work/prog.t")
    xo=$(median < "$work/xo.t"); xc=$(median < "$work/xc.t")
    echo "$kind (100 MiB), $rounds rounds, medians:"
    echo "  pack    korekta-cli $po s, $ours bytes, peak $(median < "$work/ours.m") KiB"
    echo "          gcab -c -z  $pg s, $theirs bytes, peak $(median < "$work/gcab.m") KiB"
    echo "          speed x$(awk -v a="$pg" -v b="$po" 'BEGIN {printf "%.2f", a / b}'), size $(awk -v a="$ours" -v b="$theirs" 'BEGIN {printf "%.3f", a / b}') of gcab's"
    echo "          with --progress $pp s ($(awk -v a="$pp" -v b="$po" 'BEGIN {printf "%+.1f", (a / b - 1) * 100}') %)"
    echo "  extract korekta-cli $xo s, peak $(median < "$work/xo.m") KiB; cabextract $xc s, peak $(median < "$work/xc.m") KiB"
done

# A cabinet that expands to 65535 blocks of 32 KiB, nearly 2 GiB (zeros, the
# most one folder holds): extraction streams, so its peak memory is that of
# 100 MiB.
truncate -s $((65535 * 32768)) "$work/zeros.bin"
rm -f "$work/zeros.cab"
read -r t m < <(measure "$cli" cab pack "$work/zeros.cab" "$work/zeros.bin")
rm -f "$work/zeros.bin"
rm -rf "$work/xz"; mkdir -p "$work/xz"
read -r tx mx < <(measure "$cli" cab extract "$work/zeros.cab" "$work/xz")
echo "expansion: $((65535 * 32768)) bytes of zeros in a $(stat -c %s "$work/zeros.cab")-byte cabinet; pack $t s, peak $m KiB;" \
    "extract $tx s, peak $mx KiB, $(stat -c %s "$work/xz/zeros.bin") bytes out"
