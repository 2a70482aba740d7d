#!/bin/sh
# Installs, builds, and runs the surface with the built-in data-center simulator as its peer.
# Builds only the program and the simulator (tools/test.sh builds the tests and benches).
# Both run inside a private network namespace (when started as root), so the surface's
# discovery broadcasts stay on this machine; the simulator listens on 127.0.0.1:8086.
# Options are passed to the program (build/qxr90 --help lists them).
set -e
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<'MSG'
run.sh: there is no display to open the surface's window on (DISPLAY is not set).
Run it from a desktop session, or on a machine without a display under Xvfb:
    apt-get install -y xvfb
    xvfb-run -a -s '-screen 0 1280x800x24' tools/run.sh
MSG
    exit 1
fi
if [ "${QX_IN_NS:-}" != 1 ]; then
    echo "run.sh: checking the Debian packages the build needs..."
    tools/install-deps.sh
    if [ -x build/qxr90 ] && [ -x build/qxr90-sim ]; then
        echo "run.sh: building the program and the simulator (changed files only)..."
    else
        echo "run.sh: building the program and the simulator for the first time" \
            "(3 to 6 minutes on 2 cores)..."
    fi
    start=$(date +%s)
    tools/build.sh qxr90 qxr90-sim >build.log 2>&1 || {
        tail -n 30 build.log >&2
        echo "run.sh: the build failed; its whole output is in build.log" >&2
        exit 1
    }
    echo "run.sh: built in $(($(date +%s) - start)) s (output in build.log)"
fi
if [ "${QX_IN_NS:-}" != 1 ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n env QX_IN_NS=1 sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
# Qt wants a private runtime directory and complains on the terminal when there is none.
runtime=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    runtime=$(mktemp -d /tmp/qxr90-runtime-XXXXXX)
    export XDG_RUNTIME_DIR="$runtime"
fi
sim=""
trap '[ -n "$sim" ] && kill $sim 2>/dev/null; [ -n "$runtime" ] && rm -rf "$runtime"' EXIT INT TERM
if [ -x build/qxr90-sim ]; then
    build/qxr90-sim >/dev/null &
    sim=$!
    echo "run.sh: simulator on 127.0.0.1:8086; starting the surface" \
        "(pick \"QX-R90 (127.0.0.1)\" in the device list and press \"Connect\")"
fi
build/qxr90 "$@"
