#!/usr/bin/env bash
# The unit the package ships, checked by systemd's own tools in a root made of the package's files and
# the system's targets: systemd-analyze verify says nothing, and its security review rates the service's
# exposure at 4.0 ("OK") or less.
# Usage: unidade.sh PACOTE.deb
set -euo pipefail

pacote=$1
raiz="$(mktemp -d)"
trap 'rm -rf "$raiz"' EXIT
dpkg-deb -x "$pacote" "$raiz"
unidade="$(basename "$(ls "$raiz"/lib/systemd/system/*.service)")"
cp /lib/systemd/system/*.target "$raiz/lib/systemd/system/"

queixas="$(systemd-analyze verify --root="$raiz" "/lib/systemd/system/$unidade" 2>&1)" || {
    echo "FALHA: systemd-analyze verify: $queixas" >&2
    exit 1
}
[ -z "$queixas" ] || { echo "FALHA: systemd-analyze verify reclamou: $queixas" >&2; exit 1; }

# The threshold is ten times the exposure.
analise="$(systemd-analyze security --offline=true --root="$raiz" --threshold=40 "$unidade" 2>&1)" || {
    echo "$analise" >&2
    echo "FALHA: exposição acima de 4.0" >&2
    exit 1
}
echo "$analise" | grep "Overall exposure level"
