#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# The one list of packages lives here; run.sh and test.sh call this script.
set -euo pipefail

PACOTES=(
  build-essential g++ cmake ninja-build pkg-config clang
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev libsodium-dev libargon2-dev libssl-dev libfmt-dev
  libboost1.81-dev libzstd-dev libpugixml-dev libicu-dev libbrotli-dev
  libavahi-client-dev libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev
  libcups2-dev libx11-dev libxtst-dev libxrandr-dev libxcb-xinput-dev libxi-dev
  libcurl4-openssl-dev openssl iproute2
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libgstreamer-plugins-bad1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-nice
  xvfb xauth webkit2gtk-driver dbus dbus-x11 avahi-daemon cups
  poppler-utils zbar-tools python3-aiortc
)

falta=()
for p in "${PACOTES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    falta+=("$p")
  fi
done
# Node.js and npm may come from another source than Debian (with npm inside
# the nodejs package); only when the commands are missing do we ask Debian.
if ! command -v node >/dev/null 2>&1; then falta+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then falta+=(npm); fi
[ ${#falta[@]} -eq 0 ] && exit 0

echo "Instalando pacotes que faltam: ${falta[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${falta[@]}"
