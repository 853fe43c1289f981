#!/usr/bin/env bash
# Installs what is missing, builds, and starts Balcora in demonstration mode.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$raiz/scripts/compilar.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Este computador não tem tela gráfica para abrir a janela do Balcora; para rodar numa tela virtual, use: xvfb-run -a $raiz/build/bin/balcora --demo"
  exit 1
fi
exec "$raiz/build/bin/balcora" --demo "$@"
