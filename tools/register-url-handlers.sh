#!/usr/bin/env bash
# Makes the built application the handler of its return URL schemes, and the
# sandbox payment program the handler of the sandbox pay schemes, for this user:
# copies the desktop entries that the build wrote into BUILD_DIR/applications to
# $XDG_DATA_HOME/applications (default ~/.local/share/applications) and updates
# the MIME cache there. Run it again after moving the build.
#   tools/register-url-handlers.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=${1:-build}
entries=("$build"/applications/*.desktop)
if [ ! -e "${entries[0]}" ]; then
  echo "no desktop entries in $build/applications: build the project first" >&2
  exit 1
fi
if ! command -v update-desktop-database >/dev/null; then
  echo "update-desktop-database is missing: install desktop-file-utils" >&2
  exit 1
fi
target="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$target"
cp "${entries[@]}" "$target"/
update-desktop-database "$target"
echo "registered in $target: $(cd "$build/applications" && echo *.desktop)"
