#!/usr/bin/env bash
# Runs tools/run-app.sh without a display on the programs of a finished build
# and a copy of its package whose settings name free ports, then looks at every
# process: while it runs, the keys may be in the environment of the
# application and the stand-in server only; after it, in none, and nothing
# listens on the stand-in ports any more.
#   leaves-nothing-behind.sh SOURCE_DIR BUILD_DIR started|app-fails|port-in-use
set -euo pipefail
source_dir=$1
build_dir=$(realpath "$2")
case_name=$3

work=$(mktemp -d)
helper_pids=()
clean_up() {
  local pid
  for pid in "${helper_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap clean_up EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

update_key="update-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
merchant_key="merchant-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
program=$(realpath "$build_dir/fendaro")
standin=$(realpath "$build_dir/tools/standin-server/fendaro-standin-server")

read -r shop_port update_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(2)]
for s in held: s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))')

cp -r "$build_dir/package" "$work/bundle"
printf '{"shopServerBaseUrl": "http://127.0.0.1:%s/", "updateServerUrl": "http://127.0.0.1:%s"}\n' \
  "$shop_port" "$update_port" >"$work/bundle/settings.json"

port_in_use() { (: <>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

holds_a_key() {
  grep -zqxF -e "FENDARO_UPDATECHECKKEY=$update_key" -e "FENDARO_WECHATPAYMERCHANTKEY=$merchant_key" \
    "/proc/$1/environ" 2>/dev/null
}

describe() { echo "$1 $(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)"; }

# Processes other than the application and the stand-in server that hold a key.
others_holding_keys() {
  local entry pid exe
  for entry in /proc/[0-9]*; do
    pid=${entry#/proc/}
    holds_a_key "$pid" || continue
    exe=$(readlink "$entry/exe" 2>/dev/null) || continue
    if [ "$exe" != "$program" ] && [ "$exe" != "$standin" ]; then describe "$pid"; fi
  done
}

all_holding_keys() {
  local entry
  for entry in /proc/[0-9]*; do
    if holds_a_key "${entry#/proc/}"; then describe "${entry#/proc/}"; fi
  done
}

standin_log="$build_dir/fendaro-standin.log"
rm -f "$standin_log"

run_app() {
  env -u DISPLAY -u WAYLAND_DISPLAY FENDARO_HOME="$work/home" BUILD_DIR="$build_dir" \
    FENDARO_UPDATECHECKKEY="$update_key" FENDARO_WECHATPAYMERCHANTKEY="$merchant_key" \
    "$source_dir/tools/run-app.sh" --no-build --bundle "$work/bundle" "$@" >"$work/out" 2>&1 &
  local script=$! status=0 leaks
  # From the moment the stand-in servers run, every program of the run is up.
  while kill -0 "$script" 2>/dev/null; do
    if grep -qs "^update archive: " "$standin_log"; then
      leaks=$(others_holding_keys)
      if [ -n "$leaks" ]; then echo "$leaks" >>"$work/leaks"; fi
    fi
    sleep 0.2
  done
  wait "$script" || status=$?
  echo "$status"
}

expect_nothing_left() {
  local left
  if [ -s "$work/leaks" ]; then fail "keys in the environment of other programs during the run:
$(sort -u "$work/leaks")"; fi
  left=$(all_holding_keys)
  if [ -n "$left" ]; then fail "processes holding the keys after the run:
$left"; fi
  for port in "$shop_port" "$update_port"; do
    if port_in_use "$port"; then fail "127.0.0.1:$port still listens after the run"; fi
  done
  if [ -e "$build_dir/run-app-keys" ]; then fail "the keys file is still there"; fi
}

case $case_name in
started)
  status=$(run_app)
  [ "$status" = 0 ] || fail "run-app ended with status $status"
  grep -q "^Page loaded: " "$work/out" || fail "the start page did not load"
  expect_nothing_left
  ;;
app-fails)
  status=$(run_app not-an-absolute-url)
  [ "$status" != 0 ] || fail "run-app reported success for an application that failed"
  grep -q "^update archive: " "$standin_log" || fail "the stand-in servers never started"
  expect_nothing_left
  ;;
port-in-use)
  "$standin" --shop-port 0 --update-port "$update_port" >"$work/other-standin" 2>&1 &
  helper_pids+=($!)
  until grep -q "^update archive: " "$work/other-standin"; do
    kill -0 "${helper_pids[0]}" || { cat "$work/other-standin" >&2; exit 1; }
    sleep 0.1
  done
  status=$(run_app)
  [ "$status" != 0 ] || fail "run-app reported success with its port in use"
  grep -qF "127.0.0.1:$update_port" "$work/out" || fail "the error does not name 127.0.0.1:$update_port"
  kill "${helper_pids[0]}"
  wait "${helper_pids[0]}" || true
  helper_pids=()
  expect_nothing_left
  ;;
*)
  echo "unknown case: $case_name" >&2
  exit 2
  ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "--- run-app's output:" >&2
  cat "$work/out" >&2
  exit 1
fi
echo "ok: $case_name"
