#!/usr/bin/env bash
# Builds the web interface into ui/dist: installs its npm packages when the
# lock file changed, then bundles it with Vite when any source is newer than
# the last bundle.
set -euo pipefail
raiz="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ui="$raiz/ui"
cd "$ui"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
if [ -f dist/index.html ] && [ -z "$(find index.html package-lock.json vite.config.ts tsconfig.json src public -newer dist/index.html -print -quit)" ]; then
  exit 0
fi
npx tsc --noEmit -p .
npx vite build --logLevel warn
