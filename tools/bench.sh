#!/bin/sh
# Builds the benches and runs every one inside a private network namespace, then prints one
# table of their figures. tools/bench.sh [RUNS] (default 3 runs of each).
set -e
cd "$(dirname "$0")/.."
runs=${1:-3}
if [ "${QX_IN_NS:-}" != 1 ]; then
    echo "bench.sh: building the program, the simulator and the benches..."
    tools/build.sh qxr90 qxr90-sim qxr90-startup-bench qxr90-fader-latency-bench \
        qxr90-surface-cpu-bench qxr90-overview-cpu-bench qxr90-drag-wire-bench qxr90-full-read-bench qxr90-undo-bench >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
    if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
        exec unshare -n env QX_IN_NS=1 sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
    fi
    echo "bench.sh: not root; the benches run on this machine's own loopback" >&2
fi
out=$(mktemp -d /tmp/qxr90-bench-XXXXXX)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
echo "bench.sh: start-up ($runs runs)..."
root=$(pwd)
(cd "$out" && "$root/build/qxr90-startup-bench" "$root/build/qxr90" "$runs") >"$out/startup"
echo "bench.sh: change notification to painted fader ($runs runs of 50)..."
build/qxr90-fader-latency-bench "$runs" 50 >"$out/latency"
echo "bench.sh: full read against the simulator ($runs runs)..."
build/qxr90-full-read-bench "$runs" >"$out/read"
echo "bench.sh: fader drag to datagram on the wire ($runs runs of 100 moves)..."
build/qxr90-drag-wire-bench "$runs" 100 >"$out/drag"
echo "bench.sh: undo of a 111-value action against the scene upload ($runs runs)..."
build/qxr90-undo-bench "$runs" >"$out/undo"
echo "bench.sh: CPU of the layer page with live meters ($runs windows of 10 s)..."
build/qxr90-surface-cpu-bench "$runs" 10 >"$out/cpu"
# The three pages with the most meters, offscreen and in a real X window on a virtual display
# (windows of 5 s); the home page also drawn scaled, as on a panel smaller than the screen.
echo "bench.sh: CPU of the home page, the layer page and the send overview ($runs windows of 5 s each)..."
build/qxr90-surface-cpu-bench "$runs" 5 home >"$out/cpu_home"
build/qxr90-surface-cpu-bench "$runs" 5 home 800x600 >"$out/cpu_home_scaled"
build/qxr90-overview-cpu-bench "$runs" 5 >"$out/cpu_overview"
if command -v Xvfb >/dev/null 2>&1; then
    build/qxr90-surface-cpu-bench "$runs" 5 home window >"$out/cpu_home_x"
    build/qxr90-surface-cpu-bench "$runs" 5 window >"$out/cpu_layer_x"
    build/qxr90-overview-cpu-bench "$runs" 5 window >"$out/cpu_overview_x"
else
    echo "bench.sh: no Xvfb (apt-get install -y xvfb); the windowed rows stay empty" >&2
fi

# The figure after `key` on the summary line, and the spread of the per-run figures.
figure() { sed -n "s/.*$2 \([0-9.]*\).*/\1/p" "$out/$1" | tail -n 1; }
spread() {
    sed -n "s/^run [0-9]*: [^0-9]*\([0-9.]*\) $2.*/\1/p" "$out/$1" |
        sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s .. %s", lo, hi }'
}
printf '\n| figure | median | runs | target |\n|---|---|---|---|\n'
printf '| start-up to first frame | %s ms | %s ms | under 150 ms |\n' \
    "$(figure startup median)" "$(spread startup ms)"
printf '| full read against the simulator / round-trip floor | %s x | %s x | at most 3 x |\n' \
    "$(figure read 'floor: median')" "$(spread read 'x its floor')"
printf '| notification to painted fader | %s ms | %s ms (run medians) | under 20 ms |\n' \
    "$(figure latency 'fader: median')" "$(sed -n 's/^run [0-9]*: .* median \([0-9.]*\) ms.*/\1/p' "$out/latency" | sort -n | awk 'NR==1{lo=$1}{hi=$1}END{if(NR)printf "%s .. %s",lo,hi}')"
printf '| fader drag to datagram on the wire | %s ms (p90 %s ms) | %s ms (run medians) | under 20 ms |\n' \
    "$(sed -n 's/.*wire: median \([0-9.]*\) ms.*/\1/p' "$out/drag")" \
    "$(sed -n 's/.*wire: median [0-9.]* ms, p90 \([0-9.]*\) ms.*/\1/p' "$out/drag")" \
    "$(spread drag 'ms median')"
printf '| undo of a 111-value action to all acknowledgements / scene upload of an import | %s ms / %s ms | %s ms (undo) | under the scene upload |\n' \
    "$(sed -n 's/.*acknowledgements: median \([0-9.]*\) ms.*/\1/p' "$out/undo")" \
    "$(sed -n 's/^scene upload.*: median \([0-9.]*\) ms.*/\1/p' "$out/undo")" \
    "$(sed -n 's/^run [0-9]*: undo \([0-9.]*\) ms.*/\1/p' "$out/undo" | sort -n | awk 'NR==1{lo=$1}{hi=$1}END{if(NR)printf "%s .. %s",lo,hi}')"
printf '| CPU, layer page with live meters | %s %% of one core | %s %% | under 5 %% |\n' \
    "$(figure cpu 'offscreen: median')" "$(spread cpu '%')"
# One CPU row: the program's median and spread, and the X server's median in a windowed run.
cpu_row() {
    [ -s "$out/$2" ] || { printf '| %s | | | %s |\n' "$1" "$3"; return; }
    x=$(sed -n 's/.*X server: median \([0-9.]*\) %.*/\1/p' "$out/$2")
    m=$(sed -n 's/.*\(offscreen\|xcb)\): median \([0-9.]*\) %.*/\2/p' "$out/$2")
    printf '| %s | %s %% of one core%s | %s %% | %s |\n' "$1" "$m" \
        "${x:+ (X server $x %)}" "$(spread "$2" '%')" "$3"
}
cpu_row 'CPU, home page, all meters live, offscreen' cpu_home 'at most 3 %'
cpu_row 'CPU, home page, drawn scaled to 800 x 600, offscreen' cpu_home_scaled ''
cpu_row 'CPU, home page, windowed (Xvfb)' cpu_home_x 'at most 3 %'
cpu_row 'CPU, layer page, windowed (Xvfb)' cpu_layer_x 'at most 2 %'
cpu_row 'CPU, send overview, offscreen' cpu_overview ''
cpu_row 'CPU, send overview, windowed (Xvfb)' cpu_overview_x ''
printf '| peak memory (RSS) after a full read | %s MB | | under 150 MB |\n' \
    "$(figure cpu 'full read:')"
printf '\nmachine: %s cores, %s, %s\n' "$(nproc)" \
    "$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")" \
    "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
