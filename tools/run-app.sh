#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application on
# the package that the build makes, with the stand-in shop and update servers
# (tools/standin-server) beside it on the 127.0.0.1 ports that the package's
# settings.json names. The update server offers a newer copy of the package's
# web content, so "checkUpdates" and "downloadUpdates" on the start page
# install something. The servers stop when the application ends, also when it
# fails or this script is interrupted.
#   BUILD_DIR=build  tools/run-app.sh [--no-build] [--bundle DIR] [URL...]
# --no-build starts what BUILD_DIR already holds, without installing or
# building anything.
# With a display the application runs until its window is closed. Without one
# it runs on a virtual display, waits for the start page, saves a screenshot of
# the window to $BUILD_DIR/fendaro-screenshot.png and ends.
# FENDARO_UPDATECHECKKEY and FENDARO_WECHATPAYMERCHANTKEY are given to the
# application and the servers, and the merchant key to the sandbox payment
# program through a file only this user can read; unset, each gets a random
# value for this run. No other program started here inherits them.
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."

build_dir=${BUILD_DIR:-build}
program="$build_dir/fendaro"
standin="$build_dir/tools/standin-server/fendaro-standin-server"
# Hands the keys to this script's run on the virtual display, which the
# virtual display's own programs must not inherit.
keys_file="$build_dir/run-app-keys"

build=1
app_args=()
for arg in "$@"; do
  if [ "$arg" = --no-build ]; then build=0; else app_args+=("$arg"); fi
done

fail() {
  echo "run-app: $*" >&2
  exit 1
}

bundle_of() {
  local bundle="$build_dir/package"
  while [ $# -gt 0 ]; do
    if [ "$1" = --bundle ] && [ $# -gt 1 ]; then bundle=$2; shift; fi
    shift
  done
  echo "$bundle"
}

# The port of the address that settings.json gives $2, which must be on
# 127.0.0.1, where the stand-in servers listen.
settings_port() {
  python3 - "$1/settings.json" "$2" <<'PY' || fail "$2 in $1/settings.json is no http address on 127.0.0.1 with a port"
import json, sys, urllib.parse
address = urllib.parse.urlsplit(json.load(open(sys.argv[1]))[sys.argv[2]])
if address.scheme != "http" or address.hostname != "127.0.0.1" or not address.port:
    sys.exit(1)
print(address.port)
PY
}

port_in_use() { (: <>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# 1.0.0 becomes 1.0.1; any other text gets ".1" appended.
newer_version() {
  if [[ $1 =~ ^(.*\.)([0-9]+)$ ]]; then
    echo "${BASH_REMATCH[1]}$((BASH_REMATCH[2] + 1))"
  else
    echo "$1.1"
  fi
}

random_key() { od -An -N16 -tx1 /dev/urandom | tr -d ' \n'; }

json_text() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

# The keys leave the environment before anything is started: they go only to
# the programs that need them, each on its own command.
update_key=
merchant_key=
take_keys() {
  if [ -n "${FENDARO_RUN_APP_KEYS_FILE:-}" ]; then
    { IFS= read -r -d '' update_key && IFS= read -r -d '' merchant_key; } <"$FENDARO_RUN_APP_KEYS_FILE" ||
      fail "cannot read the keys from $FENDARO_RUN_APP_KEYS_FILE"
    rm -f "$FENDARO_RUN_APP_KEYS_FILE"
    unset FENDARO_RUN_APP_KEYS_FILE
  else
    update_key=${FENDARO_UPDATECHECKKEY:-$(random_key)}
    merchant_key=${FENDARO_WECHATPAYMERCHANTKEY:-$(random_key)}
  fi
  unset FENDARO_UPDATECHECKKEY FENDARO_WECHATPAYMERCHANTKEY
}

sandbox_secrets="$build_dir/sandbox-secrets.json"
write_sandbox_secrets() {
  (umask 077 && rm -f "$sandbox_secrets" &&
    printf '{"wechatPayMerchantKey":%s}\n' "$(json_text "$merchant_key")" >"$sandbox_secrets")
  export FENDARO_SANDBOX_SECRETS_FILE="$sandbox_secrets"
}

# Each started program is ended by its own process id.
app_pid=
standin_pid=
end_process() {
  if [ -n "$1" ]; then
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}

clean_up() {
  end_process "$app_pid"
  app_pid=
  end_process "$standin_pid"
  standin_pid=
  rm -f "$sandbox_secrets"
}

# The update content: the package's www with the next version number, which
# the start page shows (version.js: file pages may not read the version file).
start_standin() {
  local bundle content log version shop_port update_port port
  bundle=$(bundle_of "$@")
  shop_port=$(settings_port "$bundle" shopServerBaseUrl)
  update_port=$(settings_port "$bundle" updateServerUrl)
  for port in "$shop_port" "$update_port"; do
    if port_in_use "$port"; then
      fail "127.0.0.1:$port is in use (another stand-in server?); end what listens there, then try again"
    fi
  done
  content="$build_dir/standin-content"
  log="$build_dir/fendaro-standin.log"
  rm -rf "$content"
  cp -r "$bundle/www" "$content"
  version=$(newer_version "$(tr -cd 'A-Za-z0-9._-' <"$bundle/www/version" 2>/dev/null || echo 1.0.0)")
  printf '%s' "$version" >"$content/version"
  printf 'window.fendaroContentVersion = "%s";\n' "$version" >"$content/version.js"
  write_sandbox_secrets
  : >"$log"
  FENDARO_UPDATECHECKKEY=$update_key FENDARO_WECHATPAYMERCHANTKEY=$merchant_key \
    "$standin" --content "$content" --version "$version" --shop-port "$shop_port" --update-port "$update_port" \
    >"$log" 2>&1 &
  standin_pid=$!
  local waited=0
  until grep -q "^update archive: " "$log"; do
    if ! kill -0 "$standin_pid" 2>/dev/null || [ "$waited" -ge 100 ]; then
      cat "$log" >&2
      fail "the stand-in servers did not start"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "run-app: stand-in servers on 127.0.0.1:$shop_port and :$update_port, offering web content $version (log: $log)"
}

start_app() {
  FENDARO_UPDATECHECKKEY=$update_key FENDARO_WECHATPAYMERCHANTKEY=$merchant_key "$program" "$@" &
  app_pid=$!
}

# Waiting in the background lets a signal end the script at once.
wait_for_app() {
  local status=0
  wait "$app_pid" || status=$?
  app_pid=
  return "$status"
}

capture_start_page() {
  local log="$build_dir/fendaro-run.log" screenshot="$build_dir/fendaro-screenshot.png"
  : >"$log"
  start_app "$@" >"$log" 2>&1
  local waited=0
  until grep -q "^Page loaded: " "$log"; do
    if ! kill -0 "$app_pid" 2>/dev/null || [ "$waited" -ge 600 ]; then
      cat "$log" >&2
      fail "the start page did not load"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 1  # let the first frame reach the screen
  import -window root "$screenshot"
  kill -TERM "$app_pid"
  wait_for_app || true
  cat "$log"
  echo "run-app: screenshot saved to $screenshot"
}

take_keys
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

if [ "${FENDARO_RUN_APP_CAPTURE:-}" = 1 ]; then
  start_standin "${app_args[@]}"
  capture_start_page "${app_args[@]}"
  exit
fi

if [ "$build" = 1 ]; then
  tools/install-deps.sh
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build_dir" -j "$(nproc)" --target fendaro fendaro-standin-server \
    fendaro-sandbox-pay fendaro_desktop_entry fendaro_sandbox_pay_entry
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # Payments leave and come back by URL: the application and the sandbox
  # payment program must be this user's handlers of their schemes.
  tools/register-url-handlers.sh "$build_dir"
  start_standin "${app_args[@]}"
  start_app "${app_args[@]}"
  status=0
  wait_for_app || status=$?
  exit "$status"
fi
(umask 077 && rm -f "$keys_file" && printf '%s\0%s\0' "$update_key" "$merchant_key" >"$keys_file")
trap - EXIT INT TERM HUP
# The virtual screen is the window's size, so the screenshot is the window.
FENDARO_RUN_APP_KEYS_FILE=$keys_file FENDARO_RUN_APP_CAPTURE=1 NO_AT_BRIDGE=1 \
  exec xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" dbus-run-session -- "$self" "${app_args[@]}"
