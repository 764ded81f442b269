#!/usr/bin/env bash
# Installs what is missing, builds the standalone program and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target QuorCorvanel_Standalone
exec "$root/build/QuorCorvanel_artefacts/Release/Standalone/QuorCorvanel" "$@"
