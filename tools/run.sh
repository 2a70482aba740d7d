#!/bin/sh
# Installs, builds, and runs the surface with the built-in data-center simulator as its peer.
# Both run inside a private network namespace (when started as root), so the surface's
# discovery broadcasts stay on this machine; the simulator listens on 127.0.0.1:8086.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
if [ "${QX_IN_NS:-}" != 1 ] && [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n env QX_IN_NS=1 sh -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
sim=""
if [ -x build/qxr90-sim ]; then
    build/qxr90-sim &
    sim=$!
    trap 'kill $sim 2>/dev/null' EXIT INT TERM
fi
build/qxr90 "$@"
