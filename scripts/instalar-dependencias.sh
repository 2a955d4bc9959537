#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need, on a fresh Debian 12 machine.
# Idempotent: packages already present are skipped; waits while another apt holds the lock.
set -euo pipefail

pacotes=(
  build-essential cmake ninja-build pkg-config git ccache mold
  libboost1.81-dev libssl-dev libpng-dev libdeflate-dev zlib1g-dev
  libfprint-2-dev libglib2.0-dev libgtk-3-dev libayatana-appindicator3-dev libsystemd-dev systemd libacl1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang-format clang-16 libclang-rt-16-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 libgnutls30 openssl msitools wixl osslsigncode
  openjdk-17-jdk-headless python3 unzip xvfb xauth xdotool imagemagick trayer curl
  dbus-daemon libglib2.0-bin python3-dbus python3-gi
  umockdev gir1.2-umockdev-1.0
  chromium fonts-dejavu-core
  lintian time tinyproxy
)
# Node.js with npm may come from elsewhere than Debian (its npm then conflicts with Debian's)
command -v npm >/dev/null 2>&1 || pacotes+=(nodejs npm)

faltando=()
for p in "${pacotes[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || faltando+=("$p")
done
[ ${#faltando[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

apt_com_espera() {
  local tentativa
  for tentativa in 1 2 3 4 5; do
    if $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=60 "$@"; then
      return 0
    fi
    echo "apt ocupado ou falhou (tentativa $tentativa); tentando de novo em 10 s..." >&2
    sleep 20
  done
  return 1
}

echo "Instalando pacotes: ${faltando[*]}" >&2
apt_com_espera update
apt_com_espera install -y --no-install-recommends "${faltando[@]}"
