#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh run    install what is missing, build, create the demo database and start the program
#   tools/dev.sh test   install what is missing, build, start the local Firebird server and run every test
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUARN_BUILD_DIR:-$ROOT/build}"
JOBS="${QUARN_JOBS:-$(nproc)}"

PACKAGES=(build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libxmlsec1-dev libjpeg-dev zlib1g-dev libssl-dev
  libzint-dev zbar-tools libgtest-dev libgmock-dev poppler-utils python3 xmlsec1 libcurl4-openssl-dev openssl curl libxml2-utils
  python3-aiosmtpd)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$JOBS"
}

# The Firebird server on 127.0.0.1, for the tests of the server path. The SYSDBA password used by
# the tests is QUARN_FB_PASSWORD (default "masterkey"); it is set on the server when it differs.
fb_server_running() { pgrep -x firebird >/dev/null 2>&1; }

fb_try_password() {
  local probe
  probe="/tmp/quarn-fbprobe-$$.fdb"
  rm -f "$probe"
  if printf "create database '127.0.0.1:%s' user 'SYSDBA' password '%s';\ndrop database;\n" "$probe" "$1" \
      | isql-fb -q >/dev/null 2>&1; then
    return 0
  fi
  return 1
}

fb_start() {
  if ! fb_server_running; then
    as_root su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever" || as_root /usr/sbin/fbguard -daemon -forever
    for _ in $(seq 1 30); do fb_server_running && break; sleep 0.5; done
    sleep 1
  fi
}

fb_stop() {
  as_root pkill -x fbguard || true
  as_root pkill -x firebird || true
  for _ in $(seq 1 30); do fb_server_running || break; sleep 0.5; done
}

setup_fb_server() {
  if ! dpkg-query -W -f='${Status}' firebird3.0-server 2>/dev/null | grep -q "install ok installed"; then
    echo "firebird3.0-server shared/firebird/enabled boolean true" | as_root debconf-set-selections || true
    install_packages firebird3.0-server
  fi
  export QUARN_FB_PASSWORD="${QUARN_FB_PASSWORD:-masterkey}"
  fb_start
  if ! fb_try_password "$QUARN_FB_PASSWORD"; then
    echo "Setting the SYSDBA password of the local Firebird server"
    fb_stop
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$QUARN_FB_PASSWORD" \
      | as_root isql-fb -q -user SYSDBA /var/lib/firebird/3.0/system/security3.fdb >/dev/null
    fb_start
  fi
  if fb_try_password "$QUARN_FB_PASSWORD"; then
    export QUARN_FB_SERVER=127.0.0.1
  else
    echo "WARNING: the Firebird server on 127.0.0.1 could not be used; the server tests will be skipped." >&2
  fi
}

cmd="${1:-}"
case "$cmd" in
  test)
    install_packages "${PACKAGES[@]}"
    setup_fb_server
    build
    cd "$BUILD"
    ctest --output-on-failure -j "$JOBS" --timeout 600
    ;;
  run)
    install_packages "${PACKAGES[@]}"
    build
    DEMO_DIR="${QUARN_DEMO_RUN_DIR:-$ROOT/run}"
    mkdir -p "$DEMO_DIR"
    if [ ! -f "$DEMO_DIR/demo.fdb" ]; then
      QUARN_FB_PASSWORD="${QUARN_FB_PASSWORD:-masterkey}" \
        "$BUILD/bin/criabanco" --password-env QUARN_FB_PASSWORD --demo "$DEMO_DIR/demo.fdb"
    fi
    "$ROOT/tools/demo-config.sh" "$DEMO_DIR"
    cd "$DEMO_DIR"
    export QUARN_PASTA_PROGRAMA="$DEMO_DIR"
    exec "$BUILD/bin/QuarnKovoSavrel"
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
