#!/bin/sh
# Builds the benches and runs every one inside a private network namespace, then prints one
# table of their figures, each beside its floor and their ratio where it has one, and its goal.
# tools/bench.sh [RUNS] (default 3 runs of each).
set -e
cd "$(dirname "$0")/.."
runs=${1:-3}
if [ "${QX_IN_NS:-}" != 1 ]; then
    echo "bench.sh: building the program, the simulator and the benches..."
    tools/build.sh qxr90 qxr90-sim qxr90-startup-bench qxr90-startup-floor qxr90-fader-latency-bench \
        qxr90-surface-cpu-bench qxr90-overview-cpu-bench qxr90-drag-wire-bench qxr90-full-read-bench qxr90-undo-bench >build.log 2>&1 || { tail -n 30 build.log >&2; exit 1; }
    if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
        exec unshare -n env QX_IN_NS=1 sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
    fi
    echo "bench.sh: not root; the benches run on this machine's own loopback" >&2
fi
out=$(mktemp -d /tmp/qxr90-bench-XXXXXX)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
echo "bench.sh: start-up, beside its floor program ($runs runs of each)..."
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
    sed -n "s/^run [0-9]*: [^0-9]*\([0-9.]*\) $2.*/\1/p" "$out/$1" | lo_hi
}
# The lowest and highest of the numbers on standard input, one a line.
lo_hi() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { if (NR) printf "%s .. %s", lo, hi }'; }
# One row: figure | median | floor | ratio | runs | goal.
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
printf '\n| figure | median | floor | ratio | runs | goal |\n|---|---|---|---|---|---|\n'
row 'start-up to first frame (local probe excluded) / a Qt Widgets window of the same size' \
    "$(figure startup 'excluded): median') ms" "$(figure startup 'size): median') ms" \
    "$(figure startup 'floor: median') x" \
    "$(sed -n 's/^run [0-9]*: .*, \([0-9.]*\) x its floor.*/\1/p' "$out/startup" | lo_hi) x" \
    'at most 1.5 x'
row 'full read after "Connect" / read frames x loopback round trip' \
    "$(figure read 'full read: median') ms" "$(figure read 'its floor: median') ms" \
    "$(figure read 'floor: median') x" "$(spread read 'x its floor') x" 'at most 2 x'
row 'notification to painted fader' "$(figure latency 'fader: median') ms" '' '' \
    "$(sed -n 's/^run [0-9]*: .* median \([0-9.]*\) ms.*/\1/p' "$out/latency" | lo_hi) ms (run medians)" \
    'under 20 ms'
row 'fader drag to datagram on the wire' \
    "$(sed -n 's/.*wire: median \([0-9.]*\) ms.*/\1/p' "$out/drag") ms (p90 $(sed -n 's/.*wire: median [0-9.]* ms, p90 \([0-9.]*\) ms.*/\1/p' "$out/drag") ms)" \
    '' '' "$(spread drag 'ms median') ms (run medians)" 'p50 at most 2 ms, p90 at most 5 ms'
upload=$(sed -n 's/^scene upload.*: median \([0-9.]*\) ms.*/\1/p' "$out/undo")
row 'undo of a 111-value action to all acknowledgements' \
    "$(sed -n 's/.*acknowledgements: median \([0-9.]*\) ms.*/\1/p' "$out/undo") ms" '' '' \
    "$(sed -n 's/^run [0-9]*: undo \([0-9.]*\) ms.*/\1/p' "$out/undo" | lo_hi) ms" \
    "under the scene upload of an import (${upload} ms)"
# One CPU row: the program's median and spread, and the X server's median in a windowed run.
cpu_row() {
    [ -s "$out/$2" ] || { row "$1" '' '' '' '' "$3"; return; }
    x=$(sed -n 's/.*X server: median \([0-9.]*\) %.*/\1/p' "$out/$2")
    m=$(sed -n 's/.*\(offscreen\|xcb)\): median \([0-9.]*\) %.*/\2/p' "$out/$2")
    row "$1" "$m % of one core${x:+ (X server $x %)}" '' '' "$(spread "$2" '%') %" "$3"
}
cpu_row 'CPU, layer page with live meters, offscreen (windows of 10 s)' cpu 'at most 2 %'
cpu_row 'CPU, layer page, windowed (Xvfb)' cpu_layer_x 'at most 2 %'
cpu_row 'CPU, send overview, offscreen' cpu_overview 'at most 3 %'
cpu_row 'CPU, send overview, windowed (Xvfb)' cpu_overview_x 'at most 3 %'
cpu_row 'CPU, home page, all meters live, offscreen' cpu_home 'at most 3 %'
cpu_row 'CPU, home page, windowed (Xvfb)' cpu_home_x 'at most 3 %'
cpu_row 'CPU, home page, drawn scaled to 800 x 600, offscreen' cpu_home_scaled 'at most 3 %'
row 'peak memory (RSS) after a full read' "$(figure cpu 'full read:') MB" '' '' '' 'under 150 MB'
printf '\nmachine: %s cores, %s, %s\n' "$(nproc)" \
    "$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")" \
    "$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)"
