#!/usr/bin/env bash
# How soon `diagnosticar` names a reader whose driver refuses the raw image, under Wine: the test
# winbio.dll plays such a driver (no finger is ever placed), and the whole report is timed, next to a
# bare Wine program start for scale. Usage: imagem_pura_wine.sh VESTRIO.EXE WINBIO.DLL
# Prints "diagnóstico: S s" and "início do Wine: S s", and the report's line about the raw image.
set -euo pipefail
exe=$(realpath "$1")
dll=$(realpath "$2")
source "$(dirname "$0")/../../scripts/wine-ambiente.sh"
wine_preparar
pasta=$(mktemp -d)
trap 'wine_encerrar; rm -rf "$pasta"' EXIT
cp "$dll" "$WINEPREFIX/drive_c/windows/system32/winbio.dll"
echo recusa-imagem >"$pasta/modo.txt"
export VESTRIO_TESTE_WINBIO
VESTRIO_TESTE_WINBIO=$(winepath -w "$pasta" 2>/dev/null)
medir() {
  local inicio fim
  inicio=$(date +%s.%N)
  timeout 120 wine "$@" </dev/null >"$pasta/saida.txt" 2>&1 || true
  fim=$(date +%s.%N)
  awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "%.2f", b - a }'
}
echo "início do Wine: $(medir cmd /c exit) s"
echo "diagnóstico: $(medir "$exe" diagnosticar) s"
grep -A2 "Imagem pura do dedo liberada" "$pasta/saida.txt" || { cat "$pasta/saida.txt"; exit 1; }
