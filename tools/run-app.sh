#!/usr/bin/env bash
# Installs what is missing, configures, builds and starts the application on
# the package that the build makes, with the stand-in shop and update servers
# (tools/standin-server) on 127.0.0.1:8090 and :8091 beside it, as the
# package's settings.json expects. The update server offers a newer copy of the
# package's web content, so "checkUpdates" and "downloadUpdates" on the start
# page install something. The servers stop when the application ends.
#   BUILD_DIR=build  tools/run-app.sh [--bundle DIR]
# With a display the application runs until its window is closed. Without one
# it runs on a virtual display, waits for the start page, saves a screenshot of
# the window to $BUILD_DIR/fendaro-screenshot.png and ends.
# FENDARO_UPDATECHECKKEY and FENDARO_WECHATPAYMERCHANTKEY are given to the
# application and the servers, and the merchant key to the sandbox payment
# program through a file only this user can read; unset, each gets a random
# value for this run. No other program started here inherits them.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
program="$build_dir/fendaro"
standin="$build_dir/tools/standin-server/fendaro-standin-server"

bundle_of() {
  local bundle="$build_dir/package"
  while [ $# -gt 0 ]; do
    if [ "$1" = --bundle ] && [ $# -gt 1 ]; then bundle=$2; shift; fi
    shift
  done
  echo "$bundle"
}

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

# The keys leave the environment: they go only to the programs that need them.
update_key=
merchant_key=
sandbox_secrets=
take_keys() {
  update_key=${FENDARO_UPDATECHECKKEY:-$(random_key)}
  merchant_key=${FENDARO_WECHATPAYMERCHANTKEY:-$(random_key)}
  unset FENDARO_UPDATECHECKKEY FENDARO_WECHATPAYMERCHANTKEY
  sandbox_secrets="$build_dir/sandbox-secrets.json"
  (umask 077 && rm -f "$sandbox_secrets" &&
    printf '{"wechatPayMerchantKey":%s}\n' "$(json_text "$merchant_key")" >"$sandbox_secrets")
  export FENDARO_SANDBOX_SECRETS_FILE="$sandbox_secrets"
}

with_keys() { FENDARO_UPDATECHECKKEY=$update_key FENDARO_WECHATPAYMERCHANTKEY=$merchant_key "$@"; }

standin_pid=
stop_standin() {
  if [ -n "$standin_pid" ]; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
    standin_pid=
  fi
  if [ -n "$sandbox_secrets" ]; then rm -f "$sandbox_secrets"; fi
}

# The update content: the package's www with the next version number, which
# the start page shows (version.js: file pages may not read the version file).
start_standin() {
  local bundle content log version
  bundle=$(bundle_of "$@")
  content="$build_dir/standin-content"
  log="$build_dir/fendaro-standin.log"
  rm -rf "$content"
  cp -r "$bundle/www" "$content"
  version=$(newer_version "$(tr -cd 'A-Za-z0-9._-' <"$bundle/www/version" 2>/dev/null || echo 1.0.0)")
  printf '%s' "$version" >"$content/version"
  printf 'window.fendaroContentVersion = "%s";\n' "$version" >"$content/version.js"
  take_keys
  trap stop_standin EXIT
  : >"$log"
  with_keys "$standin" --content "$content" --version "$version" >"$log" 2>&1 &
  standin_pid=$!
  local waited=0
  until grep -q "^update archive: " "$log"; do
    if ! kill -0 "$standin_pid" 2>/dev/null || [ "$waited" -ge 100 ]; then
      cat "$log" >&2
      echo "run-app: the stand-in servers did not start; the application runs without them" >&2
      stop_standin
      return 0
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  echo "run-app: stand-in servers on 127.0.0.1:8090 and :8091, offering web content $version (log: $log)"
}

capture_start_page() {
  local log="$build_dir/fendaro-run.log" screenshot="$build_dir/fendaro-screenshot.png"
  : >"$log"
  with_keys "$program" "$@" >"$log" 2>&1 &
  local app=$!
  local waited=0
  until grep -q "^Page loaded: " "$log"; do
    if ! kill -0 "$app" 2>/dev/null || [ "$waited" -ge 600 ]; then
      cat "$log" >&2
      echo "run-app: the start page did not load" >&2
      kill "$app" 2>/dev/null || true
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 1  # let the first frame reach the screen
  import -window root "$screenshot"
  kill -TERM "$app"
  wait "$app" || true
  cat "$log"
  echo "run-app: screenshot saved to $screenshot"
}

if [ "${FENDARO_RUN_APP_CAPTURE:-}" = 1 ]; then
  start_standin "$@"
  capture_start_page "$@"
  exit
fi

tools/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j "$(nproc)" --target fendaro fendaro-standin-server \
  fendaro-sandbox-pay fendaro_desktop_entry fendaro_sandbox_pay_entry

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  # Payments leave and come back by URL: the application and the sandbox
  # payment program must be this user's handlers of their schemes.
  tools/register-url-handlers.sh "$build_dir"
  start_standin "$@"
  status=0
  with_keys "$program" "$@" || status=$?
  exit "$status"
fi
# The virtual screen is the window's size, so the screenshot is the window.
FENDARO_RUN_APP_CAPTURE=1 NO_AT_BRIDGE=1 exec xvfb-run -a -s "-screen 0 375x667x24 -nolisten tcp" \
  dbus-run-session -- "$0" "$@"
