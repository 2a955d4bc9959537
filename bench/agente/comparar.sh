#!/usr/bin/env bash
# What a user waits for and the memory taken by "comparar", each run a fresh process as from the console:
# the median wall time and the largest peak resident memory over five same-finger pairs of a shared set,
# run five times each; the process start alone ("comparar" without files, which prints its usage line);
# and how many shared libraries the executable loads at start.
# Usage: bench/agente/comparar.sh [build dir, default build/linux-release] [shared data, default ../shared/data]
set -euo pipefail
cd "$(dirname "$0")/../.."
exe="${1:-build/linux-release}/src/agente/vestrio"
digitais="${2:-../shared/data}/digitais/fvc2002-db1b"
[ -f "$digitais/101_1.png" ] || { echo "sem as imagens de $digitais" >&2; exit 1; }
medidas=$(mktemp)
trap 'rm -f "$medidas" "$medidas.rss"' EXIT

# One run: "milliseconds kilobytes" appended to the measures; the command's own exit status is ignored
# (without files it ends with its usage error, as it should).
medir() {
    local inicio fim
    inicio=$(date +%s%N)
    /usr/bin/time -f %M -o "$medidas.rss" "$exe" comparar "$@" >/dev/null 2>&1 || true
    fim=$(date +%s%N)
    echo "$(( (fim - inicio) / 1000 )) $(tail -1 "$medidas.rss")" >>"$medidas"
}
resumo() {
    sort -n "$medidas" | awk '{t[NR] = $1; if ($2 > m) m = $2} END {
        printf "%.1f ms (mediana de %d), memória residente máxima %d kB\n", t[int((NR + 1) / 2)] / 1000, NR, m }'
    : >"$medidas"
}

for dedo in 101 102 103 104 105; do
    for _ in 1 2 3 4 5; do medir "$digitais/${dedo}_1.png" "$digitais/${dedo}_2.png"; done
done
echo "comparar, um par por processo: $(resumo)"
for _ in $(seq 20); do medir; done
echo "início do processo (comparar sem arquivos): $(resumo)"
echo "bibliotecas compartilhadas carregadas ao iniciar: $(LD_DEBUG=files "$exe" comparar 2>&1 | grep -c 'file=.*\[0\];  needed by')"
