#!/usr/bin/env bash
# FTP throughput over loopback: korekta-cli ftp against curl on the same
# server (vsftpd when this runs as root, else pyftpdlib), a 256 MiB file
# down and up, alternating, several rounds; medians and peak memory.
#   bash bench/ftp/run.sh [SIZE_MIB] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
size_mib="${1:-256}"
rounds="${2:-5}"
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOREKTA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target korekta-cli >/dev/null
cli="$PWD/$build/bin/korekta-cli"

work=$(mktemp -d)
root="$work/root"
mkdir -p "$root"
user=korektaftp
pass=Haslo-123
server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

if [ "$(id -u)" -eq 0 ] && [ -x /usr/sbin/vsftpd ]; then
    server=vsftpd
    id "$user" >/dev/null 2>&1 || useradd -M -s /bin/sh "$user"
    echo "$user:$pass" | chpasswd
    usermod -d "$root" "$user"
    chown "$user" "$root"
    chmod 755 "$work"
    mkdir -p /var/run/vsftpd/empty
    port=$(free_port)
    pasv=$(free_port)
    cat > "$work/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_root=$root
chroot_local_user=YES
allow_writeable_chroot=YES
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv
pasv_max_port=$((pasv + 20))
seccomp_sandbox=NO
isolate=NO
isolate_network=NO
secure_chroot_dir=/var/run/vsftpd/empty
pam_service_name=vsftpd
utf8_filesystem=YES
xferlog_enable=NO
CONF
    /usr/sbin/vsftpd "$work/vsftpd.conf" &
    server_pid=$!
    sleep 0.5
else
    server=pyftpdlib
    /usr/bin/python3 tests/support/pyftpd_server.py "$root" "$user" "$pass" > "$work/port" &
    server_pid=$!
    for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
    port=$(head -n 1 "$work/port")
fi

head -c $((size_mib * 1024 * 1024)) /dev/urandom > "$root/big.bin"
[ "$server" = vsftpd ] && chown "$user" "$root/big.bin"
cp "$root/big.bin" "$work/up.bin"

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(( (e - s) / 1000000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ours=(--host 127.0.0.1 --port "$port" --user "$user" --password "$pass")
url="ftp://$user:$pass@127.0.0.1:$port"

for _ in $(seq "$rounds"); do
    rm -f "$work/down.bin"; ms "$cli" ftp "${ours[@]}" get //big.bin "$work/down.bin" >> "$work/k_get"
    cmp -s "$work/down.bin" "$root/big.bin" || { echo "download differs"; exit 1; }
    rm -f "$work/down.bin"; ms curl -s -o "$work/down.bin" "$url/big.bin" >> "$work/c_get"
    ms "$cli" ftp "${ours[@]}" put "$work/up.bin" //up_k.bin >> "$work/k_put"
    cmp -s "$work/up.bin" "$root/up_k.bin" || { echo "upload differs"; exit 1; }
    ms curl -s -T "$work/up.bin" "$url/up_c.bin" >> "$work/c_put"
done
rm -f "$work/down.bin"
k_mem=$( { /usr/bin/time -f %M "$cli" ftp "${ours[@]}" get //big.bin "$work/down.bin" >/dev/null; } 2>&1 | tail -n 1)
c_mem=$( { /usr/bin/time -f %M curl -s -o "$work/down2.bin" "$url/big.bin"; } 2>&1 | tail -n 1)
k_mem_up=$( { /usr/bin/time -f %M "$cli" ftp "${ours[@]}" put "$work/up.bin" //up_k2.bin >/dev/null; } 2>&1 | tail -n 1)

mibs() { awk -v ms="$1" -v mib="$size_mib" 'BEGIN { printf "%.0f MiB/s", mib / (ms / 1000) }'; }
kg=$(median < "$work/k_get"); cg=$(median < "$work/c_get"); kp=$(median < "$work/k_put"); cp_=$(median < "$work/c_put")
echo "server: $server, file: $size_mib MiB, rounds: $rounds (medians)"
echo "download: korekta-cli $kg ms ($(mibs "$kg")), curl $cg ms ($(mibs "$cg")), ratio $(awk -v a="$cg" -v b="$kg" 'BEGIN{printf "%.2f", a/b}')"
echo "upload:   korekta-cli $kp ms ($(mibs "$kp")), curl $cp_ ms ($(mibs "$cp_")), ratio $(awk -v a="$cp_" -v b="$kp" 'BEGIN{printf "%.2f", a/b}')"
echo "peak memory: korekta-cli get $k_mem KiB, put $k_mem_up KiB; curl get $c_mem KiB"
