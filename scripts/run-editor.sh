#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it with the checkout's root as its
# working directory, where it finds resources/ and keeps MyPresets.xml.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "The editor is built but needs a display: start this from a desktop session, or under xvfb-run." >&2
  exit 1
fi
cd "$root"
exec "$root/build/src/app/ybel-editor" "$@"
