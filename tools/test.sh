#!/bin/sh
# Installs, builds and runs every test. Tests run inside a private network namespace so that
# nothing they send can leave this machine (loopback only).
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n sh -c 'ip link set lo up && QX_NETNS=1 ctest --test-dir build --output-on-failure -j2'
fi
echo "warning: not root; running the tests without a private network namespace" >&2
exec ctest --test-dir build --output-on-failure -j2
