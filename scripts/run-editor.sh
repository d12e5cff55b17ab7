#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

editor="$root/build/src/app/ybel-editor"
if [ ! -x "$editor" ]; then
  echo "Everything that exists so far is built; the editor's main window is not there yet."
  exit 0
fi
exec "$editor" "$@"
