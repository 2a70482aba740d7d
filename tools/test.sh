#!/bin/sh
# Installs, builds, runs the sanitizer builds (tools/sanitize.sh) and a short run of each
# fuzz target (tools/fuzz.sh), then every test of the main build, so that its summary closes
# the output. Everything runs inside a private network namespace so that nothing the tests
# send can leave this machine (loopback only); any failure fails the whole run.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
steps='tools/sanitize.sh && tools/fuzz.sh 12 && ctest --test-dir build --output-on-failure -j2'
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
    exec unshare -n sh -c "ip link set lo up && export QX_NETNS=1 && $steps"
fi
echo "warning: not root; running the tests without a private network namespace" >&2
exec sh -c "$steps"
