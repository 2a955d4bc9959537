#!/usr/bin/env bash
# Times a silent install and a silent removal of the MSI in a fresh Wine prefix (the install starts the
# service; the removal stops and deletes it). Usage: msi_wine.sh PACOTE.msi
# Prints "instalação: S s" and "remoção: S s".
set -euo pipefail
pacote=$(realpath "$1")
source "$(dirname "$0")/../../scripts/wine-ambiente.sh"
wine_preparar
trap wine_encerrar EXIT
medir() {
  local inicio fim
  inicio=$(date +%s.%N)
  timeout 300 wine msiexec "$@" /qn </dev/null >/dev/null 2>&1
  fim=$(date +%s.%N)
  awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.1f", b - a }'
}
echo "instalação: $(medir /i "$pacote") s"
echo "remoção: $(medir /x "$pacote" LIMPAR=1) s"
