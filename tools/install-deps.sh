#!/bin/sh
# Installs the Debian 12 packages the build, the program and the tests need (run as root).
set -e
PKGS="cmake g++ make pkg-config qt6-base-dev libcjson-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-droid-fallback fonts-font-awesome iproute2 util-linux \
clang libclang-rt-14-dev liblo-dev liblo-tools qt6-httpserver-dev qt6-websockets-dev \
chromium chromium-driver"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
    echo "missing packages:$missing (run as root to install them)" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $missing
