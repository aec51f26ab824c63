#!/usr/bin/env bash
# Developer entry point.
#   tools/dev.sh run    install what is missing, build the program, create the demo database and start it
#   tools/dev.sh test   install what is missing, build everything, start a private Firebird server for
#                       the server tests and run every test; prints the build's and the tests' wall and
#                       CPU time at the end
#
# Environment: QUARN_BUILD_DIR (default <repository>/build), QUARN_JOBS (default: the CPUs this
# process may use), QUARN_PCH (ON|OFF, default ON), QUARN_UNITY (ON|OFF, default ON: see
# cmake/QuarnTargets.cmake), QUARN_DEBUG_INFO (ON|OFF, default ON; OFF when CI=true),
# QUARN_OPTIMIZE (optimization flag of the libraries and the program, default: the build type's
# -O2; -O1 when CI=true), QUARN_TEST_SHARDS (processes per
# test binary, default 4; 0 runs one process per test), QUARN_CCACHE_MIN_SIZE (default 8G: the compile
# cache is grown to at least this, never shrunk), QUARN_FB_PASSWORD (SYSDBA password of the test
# databases and of the private server, default "masterkey").
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUARN_BUILD_DIR:-$ROOT/build}"
JOBS="${QUARN_JOBS:-$(nproc)}"

PACKAGES=(build-essential cmake ninja-build ccache lld pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  firebird3.0-server-core firebird3.0-utils libfbclient2 firebird-dev
  libxml2-dev libxmlsec1-dev libjpeg-dev zlib1g-dev libssl-dev
  libzint-dev zbar-tools libgtest-dev libgmock-dev poppler-utils python3 xmlsec1 libcurl4-openssl-dev openssl curl libxml2-utils
  python3-aiosmtpd libxlsxwriter-dev python3-openpyxl qt6-charts-dev)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

install_packages() {
  local missing=()
  for p in "$@"; do
    is_installed "$p" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# ---- Timing: wall clock and the CPU time (user + system) of everything this script waited for ----
CLK_TCK="$(getconf CLK_TCK)"
now_wall() { date +%s.%N; }
now_cpu() { awk -v t="$CLK_TCK" '{ printf "%.2f %.2f", ($14 + $16) / t, ($15 + $17) / t }' "/proc/$$/stat"; }
# span <label> <wall0> <cpu0 as "user sys"> -> "label: wall X s, CPU Y s (user U s, sys S s)"
span() {
  local label="$1" w0="$2" u0="$3" s0="$4" w1 u1 s1
  w1="$(now_wall)"
  read -r u1 s1 <<<"$(now_cpu)"
  awk -v l="$label" -v w0="$w0" -v w1="$w1" -v u0="$u0" -v u1="$u1" -v s0="$s0" -v s1="$s1" 'BEGIN {
    u = u1 - u0; s = s1 - s0
    printf "%-6s wall %7.1f s   CPU %8.1f s (user %.1f s, sys %.1f s)\n", l, w1 - w0, u + s, u, s }'
}

# ---- Compile cache: shared by every clone on this machine ----
# Paths are hashed relative to the repository root and without the build folder's name, so a fresh
# clone elsewhere hits what an earlier build compiled; the precompiled headers hit too (sloppiness).
# The cache is only ever grown (to hold two full builds), never shrunk, since it may be shared. The
# statistics of this build alone come from a stats log of its own, so others' counters stay as they are.
setup_ccache() {
  command -v ccache >/dev/null 2>&1 || return 0
  export CCACHE_BASEDIR="$ROOT"
  export CCACHE_NOHASHDIR=1
  # The precompiled headers need the first two. A header changed while a file that includes it
  # compiles (an edit or a checkout during a build) is never trusted: ccache keeps its check of
  # the headers' times, so no object built from the former text is filed under the new one.
  export CCACHE_SLOPPINESS=pch_defines,time_macros
  # Every file of a target reads its precompiled header (some hundred MB): hashed once per build,
  # not once per file.
  export CCACHE_INODECACHE=true
  local want cur
  want="$(to_kib "${QUARN_CCACHE_MIN_SIZE:-8G}")"
  cur="$(to_kib "$(ccache -k max_size 2>/dev/null || echo 0)")"
  if [ "$cur" != 0 ] && [ "$cur" -lt "$want" ]; then
    export CCACHE_MAXSIZE="${QUARN_CCACHE_MIN_SIZE:-8G}"
  fi
  mkdir -p "$BUILD"
  export CCACHE_STATSLOG="$BUILD/ccache-stats.log"
  rm -f "$CCACHE_STATSLOG"
}

# "20.0G", "500M", "8G", "0" -> KiB
to_kib() {
  awk -v v="$1" 'BEGIN {
    n = v + 0; u = toupper(substr(v, length(v)))
    if (u == "T") n *= 1024 * 1024 * 1024; else if (u == "G") n *= 1024 * 1024; else if (u == "M") n *= 1024
    else if (u == "K") n *= 1; else n /= 1024
    printf "%d", n }'
}

ccache_report() {
  [ -n "${CCACHE_STATSLOG:-}" ] && [ -f "$CCACHE_STATSLOG" ] || return 0
  ccache --show-log-stats -v 2>/dev/null | awk '
    /^ *Hits:/ && !h { h = $2 } /^ *Misses:/ && !m { m = $2 }
    END { t = h + m; if (t > 0) printf "ccache: %d of %d compilations from the cache (%.0f%% hits)\n", h, t, 100 * h / t }'
}

# CI (CI=true) builds without debug information (nobody debugs its objects; it costs up to 40 %
# of a file's compile time) and its libraries at -O1 (a sixth less CPU for the cold build than -O2;
# the test run takes about as long).
if [ "${CI:-}" = true ]; then
  QUARN_DEBUG_INFO="${QUARN_DEBUG_INFO:-OFF}"
  QUARN_OPTIMIZE="${QUARN_OPTIMIZE--O1}"
fi

configure() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARN_PCH="${QUARN_PCH:-ON}" -DQUARN_UNITY="${QUARN_UNITY:-ON}" \
    -DQUARN_DEBUG_INFO="${QUARN_DEBUG_INFO:-ON}" -DQUARN_OPTIMIZE="${QUARN_OPTIMIZE:-}" \
    -DQUARN_TEST_SHARDS="${QUARN_TEST_SHARDS:-4}" >/dev/null
}

build() {
  setup_ccache
  configure
  cmake --build "$BUILD" -j "$JOBS" "$@"
  ccache_report
}

# ---- The Firebird server of the server tests: a private instance, never the machine's own ----
# firebird3.0-server provides /usr/sbin/firebird; it is installed with its service disabled and the
# service is never started. The private server has its own firebird.conf (a free port on
# 127.0.0.1), its own security database with the tests' SYSDBA password, and its lock and
# temporary folders under the build folder; it is started here and stopped by its process id.
FB_PID=""
FB_DIR="$BUILD/fbserver"

install_fb_server_package() {
  is_installed firebird3.0-server && return 0
  echo "firebird3.0-server shared/firebird/enabled boolean false" | as_root debconf-set-selections
  # The package's scripts would start and enable its service: refuse the start while installing
  # (unless the machine already has a policy), then leave the service disabled.
  local policy=""
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    policy=/usr/sbin/policy-rc.d
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
    as_root chmod 755 "$policy"
  fi
  local rc=0
  install_packages firebird3.0-server || rc=$?
  [ -n "$policy" ] && as_root rm -f "$policy"
  [ "$rc" -eq 0 ] || return "$rc"
  as_root deb-systemd-helper disable firebird3.0.service >/dev/null 2>&1 || true
  as_root update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

fb_private_start() {
  export QUARN_FB_PASSWORD="${QUARN_FB_PASSWORD:-masterkey}"
  rm -rf "$FB_DIR"
  mkdir -p "$FB_DIR/lock" "$FB_DIR/tmp"
  local port="" p
  for _ in $(seq 1 50); do
    p=$((20000 + RANDOM % 20000))
    if ! port_in_use "$p"; then port="$p"; break; fi
  done
  [ -n "$port" ] || { echo "no free port for the private Firebird server" >&2; return 1; }
  cat >"$FB_DIR/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $FB_DIR/security3.fdb
UdfAccess = None
CONF
  # The server reads its configuration, messages and character sets from its own root folder.
  local fb_lib=/usr/lib/x86_64-linux-gnu/firebird/3.0
  cp "$fb_lib/plugins.conf" "$FB_DIR/"
  ln -s "$fb_lib/intl" "$FB_DIR/intl"
  ln -s "$fb_lib/firebird.msg" "$FB_DIR/firebird.msg"
  : >"$FB_DIR/databases.conf"
  # The security database, created through the embedded engine under the private configuration.
  if ! (
    export FIREBIRD="$FB_DIR" FIREBIRD_LOCK="$FB_DIR/lock" FIREBIRD_TMP="$FB_DIR/tmp"
    echo "create database '$FB_DIR/security3.fdb';" | isql-fb -q
    isql-fb -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$FB_DIR/security3.fdb"
    printf "create user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$QUARN_FB_PASSWORD" \
      | isql-fb -q -user SYSDBA "$FB_DIR/security3.fdb"
  ) >"$FB_DIR/setup.log" 2>&1; then
    cat "$FB_DIR/setup.log" >&2
    return 1
  fi
  # Run as root, the server switches to the firebird user: it must own its folder.
  if [ "$(id -u)" -eq 0 ] && id firebird >/dev/null 2>&1; then chown -R firebird:firebird "$FB_DIR"; fi
  FIREBIRD="$FB_DIR" FIREBIRD_LOCK="$FB_DIR/lock" FIREBIRD_TMP="$FB_DIR/tmp" \
    /usr/sbin/firebird >"$FB_DIR/server.out" 2>&1 </dev/null &
  FB_PID=$!
  echo "$FB_PID" >"$FB_DIR/server.pid"
  for _ in $(seq 1 60); do
    if port_in_use "$port"; then
      export QUARN_FB_SERVER="127.0.0.1/$port"
      echo "Private Firebird server on 127.0.0.1:$port (process $FB_PID)"
      return 0
    fi
    kill -0 "$FB_PID" 2>/dev/null || break
    sleep 0.25
  done
  echo "the private Firebird server did not start (see $FB_DIR/server.out)" >&2
  fb_private_stop
  return 1
}

fb_private_stop() {
  [ -n "$FB_PID" ] || return 0
  kill "$FB_PID" 2>/dev/null || true
  for _ in $(seq 1 40); do kill -0 "$FB_PID" 2>/dev/null || break; sleep 0.25; done
  kill -9 "$FB_PID" 2>/dev/null || true
  wait "$FB_PID" 2>/dev/null || true
  FB_PID=""
}

# The demo's peers on 127.0.0.1 (db/demo/pec_nfe.sql names their addresses): the local tax
# authority on port 18443 with the branch's test certificate (password "demo", as the demo
# database keeps it) in <run>/sefazlocal, and the developer-company web API on port 18080.
DEMO_PIDS=()
demo_services_start() {
  local dir="$1" xsd amostras
  xsd="$(schemas_dir)"
  amostras="$(samples_dir)"
  rm -f "$dir/xsd"  # a link an earlier version of this script made
  mkdir -p "$dir/sefazlocal" "$dir/nfe" "$dir/danfe"
  local args=(--pasta "$dir/sefazlocal" --xsd "$xsd" --porta 18443 --cnpj 11222333000262)
  if [ -n "$amostras" ]; then
    args+=(--amostras "$amostras")
  else
    echo "Published samples not found (optional; QUARN_REFDATA_DIR): the demo's DF-e and CT-e download batches start empty"
  fi
  SEFAZLOCAL_SENHA_CERTIFICADO=demo "$BUILD/bin/sefazlocal" "${args[@]}" >"$dir/sefazlocal/saida.txt" 2>&1 </dev/null &
  DEMO_PIDS+=($!)
  python3 "$ROOT/tools/apilocal/apilocal.py" 18080 >"$dir/apilocal.log" 2>&1 </dev/null &
  DEMO_PIDS+=($!)
  for _ in $(seq 1 120); do
    if grep -q "^PORTA" "$dir/sefazlocal/saida.txt" 2>/dev/null && port_in_use 18080; then
      echo "Local tax authority on https://127.0.0.1:18443 (homologation), developer-company API on http://127.0.0.1:18080"
      return 0
    fi
    sleep 0.25
  done
  echo "the demo's local services did not start (see $dir/sefazlocal/saida.txt, $dir/apilocal.log)" >&2
  demo_services_stop
  return 1
}
demo_services_stop() {
  local p
  for p in "${DEMO_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${DEMO_PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  DEMO_PIDS=()
}

# ---- What the two commands need, checked before anything is built ----
# The official schema packages are in the tree (nfe/schemas, copied beside the program by the
# build); QUARN_REFDATA_DIR may name a folder with a newer xsd/ and with the published samples/
# (test data, optional), else ../shared/refdata beside the repository, else ../../shared/refdata
# (a worktree one folder deeper) gives the samples, as README.md says.
refdata_candidates() { printf '%s\n' "${QUARN_REFDATA_DIR:-}" "$ROOT/../shared/refdata" "$ROOT/../../shared/refdata"; }
schemas_dir() {
  if [ -n "${QUARN_REFDATA_DIR:-}" ] && [ -d "$QUARN_REFDATA_DIR/xsd" ]; then
    (cd "$QUARN_REFDATA_DIR/xsd" && pwd)
  else
    echo "$BUILD/bin/schemas"
  fi
}
samples_dir() {
  local c
  while read -r c; do
    if [ -n "$c" ] && [ -d "$c/samples" ]; then (cd "$c/samples" && pwd); return 0; fi
  done < <(refdata_candidates)
}
preflight() {
  local what="$1" missing=() p
  for p in "${PACKAGES[@]}"; do is_installed "$p" || missing+=("$p"); done
  if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "missing packages (${missing[*]}): run as root or install sudo, or install them with apt-get" >&2
    return 1
  fi
  if [ ! -f "$ROOT/nfe/schemas/nfe-4.00/nfe_v4.00.xsd" ]; then
    echo "the official schema packages are missing from the tree (nfe/schemas): the clone is incomplete" >&2
    return 1
  fi
  if [ "$what" = run ]; then
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
      echo "no display: start it in a desktop session, or with QT_QPA_PLATFORM=offscreen for a start without one" >&2
      return 1
    fi
    for p in 18443 18080; do
      if port_in_use "$p"; then echo "port $p of 127.0.0.1 is in use: the demo's local services cannot start" >&2; return 1; fi
    done
  fi
  if [ -z "$(samples_dir)" ]; then
    if [ "$what" = test ]; then
      echo "Published samples not found (optional; QUARN_REFDATA_DIR): the tests whose subject is a published document are skipped"
    fi
  fi
  return 0
}

cmd="${1:-}"
case "$cmd" in
  test)
    preflight test
    install_packages "${PACKAGES[@]}"
    install_fb_server_package
    trap fb_private_stop EXIT

    w0="$(now_wall)"; read -r u0 s0 <<<"$(now_cpu)"
    build
    build_time="$(span build "$w0" "$u0" "$s0")"

    w0="$(now_wall)"; read -r u0 s0 <<<"$(now_cpu)"
    if ! fb_private_start; then
      echo "WARNING: the private Firebird server could not be started; the server tests will be skipped." >&2
    fi
    rc=0
    (cd "$BUILD" && ctest --output-on-failure -j "$JOBS" --timeout 600 \
      --output-junit "$BUILD/test-results/ctest.xml") || rc=$?
    fb_private_stop
    summary_rc=0
    python3 "$ROOT/tests/support/gtest_summary.py" "$BUILD" || summary_rc=$?
    test_time="$(span tests "$w0" "$u0" "$s0")"

    echo
    echo "$build_time"
    echo "$test_time"
    echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    [ "$rc" -eq 0 ] && [ "$summary_rc" -eq 0 ] || exit 1
    ;;
  run)
    preflight run
    install_packages "${PACKAGES[@]}"
    build --target quarn_program sefazlocal quarn_schemas
    DEMO_DIR="${QUARN_DEMO_RUN_DIR:-$ROOT/run}"
    mkdir -p "$DEMO_DIR"
    if [ ! -f "$DEMO_DIR/demo.fdb" ]; then
      QUARN_FB_PASSWORD="${QUARN_FB_PASSWORD:-masterkey}" \
        "$BUILD/bin/criabanco" --password-env QUARN_FB_PASSWORD --demo "$DEMO_DIR/demo.fdb"
    fi
    "$ROOT/tools/demo-config.sh" "$DEMO_DIR"
    demo_services_start "$DEMO_DIR"
    trap demo_services_stop EXIT
    cd "$DEMO_DIR"
    export QUARN_PASTA_PROGRAMA="$DEMO_DIR"
    # The local authority's test CA and the DANFE prints (no printer: PDF files). The program reads
    # the official schemas beside itself, unless QUARN_REFDATA_DIR names others.
    export QUARN_NFE_CAINFO="$DEMO_DIR/sefazlocal/ca.pem"
    if [ "$(schemas_dir)" != "$BUILD/bin/schemas" ]; then export QUARN_NFE_SCHEMAS="$(schemas_dir)"; fi
    export QUARN_DANFE_IMPRESSAO="$DEMO_DIR/danfe"
    rc=0
    "$BUILD/bin/QuarnKovoSavrel" "${@:2}" || rc=$?
    exit "$rc"
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
