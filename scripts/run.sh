#!/usr/bin/env bash
# Installs what is needed, builds, and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec build/bin/ORVShaderEditor "$@"
