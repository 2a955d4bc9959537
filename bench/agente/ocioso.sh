#!/usr/bin/env bash
# Memory and CPU of an idle station connected to the Node.js test server: resident memory, CPU time and
# thread wake-ups (context switches) over a minute, in which only the two 30 s pings should happen.
# "agente" measures the agent alone (bench/agente/ocioso.cpp); "servico" the whole service role of the
# executable (local API, supervisor, log), configured with `configurar` in a temporary data folder.
# Usage: bench/agente/ocioso.sh [build dir, default build/linux-release] [agente|servico, default agente]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/linux-release}"
papel="${2:-agente}"
npm ci --prefix ferramentas/servidor-teste --no-audit --no-fund >/dev/null
saida=$(mktemp)
exec 3> >(node ferramentas/servidor-teste/servidor.js --porta 0 --token bench --pasta "$(mktemp -d)" >"$saida")
no_pid=$!
dados=$(mktemp -d)
trap 'kill $no_pid ${agente_pid:-} 2>/dev/null || true; rm -rf "$saida" "$dados"' EXIT
for _ in $(seq 50); do grep -q ouvindo "$saida" && break; sleep 0.1; done
porta=$(grep -o '"porta":[0-9]*' "$saida" | head -1 | cut -d: -f2)
url="ws://127.0.0.1:$porta/agente"
if [ "$papel" = servico ]; then
  export ProgramData="$dados"
  "$build/src/agente/vestrio" configurar -url "$url" -token bench </dev/null >/dev/null
  "$build/src/agente/vestrio" servico </dev/null >/dev/null 2>&1 &
else
  "$build/bench/agente/agente_ocioso" "$url" bench 2>/dev/null &
fi
agente_pid=$!
for _ in $(seq 50); do grep -q '"evento":"sessao"' "$saida" && break; sleep 0.1; done

trocas() { cat /proc/$agente_pid/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}'; }
cpu() { awk '{print $14 + $15}' /proc/$agente_pid/stat; }
sleep 2
t0=$(trocas); c0=$(cpu)
sleep 61
t1=$(trocas); c1=$(cpu)
rss=$(awk '/VmRSS/ {print $2}' /proc/$agente_pid/status)
hwm=$(awk '/VmHWM/ {print $2}' /proc/$agente_pid/status)
privada=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s}' /proc/$agente_pid/smaps_rollup)
anonima=$(awk '/^Anonymous:/ {print $2}' /proc/$agente_pid/smaps_rollup)
bibliotecas=$(awk '$6 ~ /\.so/ {print $6}' /proc/$agente_pid/maps | sort -u | wc -l)
threads=$(ls /proc/$agente_pid/task | wc -l)
tique=$(getconf CLK_TCK)
echo "$papel ocioso conectado (61 s medidos):"
echo "  memória residente: ${rss} kB (pico ${hwm} kB), dos quais privados ${privada} kB"
echo "  memória anônima (a do próprio processo, sem o código das bibliotecas): ${anonima} kB"
echo "  bibliotecas compartilhadas mapeadas: ${bibliotecas}"
echo "  threads: ${threads}"
echo "  CPU: $(( (c1 - c0) * 1000 / tique )) ms"
echo "  trocas de contexto (todas as threads): $((t1 - t0))"
