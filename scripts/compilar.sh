#!/usr/bin/env bash
# Installs what is missing, then configures and builds incrementally into build/.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$raiz/scripts/dependencias.sh"
if [ -f "$raiz/ui/package.json" ]; then
  "$raiz/scripts/interface.sh"
fi
if [ ! -f "$raiz/build/build.ninja" ]; then
  cmake -S "$raiz" -B "$raiz/build" -G Ninja
fi
cmake --build "$raiz/build" -j "$(nproc)"
