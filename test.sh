#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Exits non-zero on any failure.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$raiz/scripts/compilar.sh"
export TZ=America/Sao_Paulo
cd "$raiz/build"
ctest --output-on-failure -j "$(nproc)" --timeout 300
