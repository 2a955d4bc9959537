#!/usr/bin/env bash
# The service as far as the hardened unit can be played without systemd: root with no capability left in
# its bounding set and no new privileges (CapabilityBoundingSet=, NoNewPrivileges=yes). It still makes
# its data folder, its log and the local API's socket (mode 0666, for every user), answers the API and
# stops cleanly on SIGTERM. Its server address is a loopback port where nothing listens. Needs root, as
# the unit runs it; skipped otherwise.
# Usage: sem_capacidades.sh EXECUTAVEL
set -euo pipefail

executavel=$1
[ "$(id -u)" -eq 0 ] || { echo "ignorado: só o root pode tirar as próprias capacidades"; exit 77; }
raiz="$(mktemp -d)"
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null; rm -rf "$raiz"' EXIT
falha() {
    echo "FALHA: $*" >&2
    exit 1
}

dados="$raiz/ConnectorTavrino"
mkdir -p "$dados"
printf '{"url": "ws://127.0.0.1:9/agente"}\n' >"$dados/posto.json"
ProgramData="$raiz" setpriv --bounding-set=-all --inh-caps=-all --no-new-privs "$executavel" servico \
    >"$raiz/saida.txt" 2>&1 &
pid=$!

for _ in $(seq 100); do
    soquete="$(ls "$dados"/*.sock 2>/dev/null || true)"
    [ -z "$soquete" ] || break
    sleep 0.1
done
[ -S "$soquete" ] || falha "o serviço não abriu o soquete da API local: $(cat "$raiz/saida.txt")"
[ "$(awk '/^CapEff:/ {print $2}' "/proc/$pid/status")" = 0000000000000000 ] || falha "o serviço tem capacidades"
[ "$(stat -c %a "$soquete")" = 666 ] || falha "modo do soquete: $(stat -c %a "$soquete")"
resposta="$(curl -sS --max-time 10 --unix-socket "$soquete" http://vestrio/estado)" ||
    falha "a API local não respondeu"
[[ "$resposta" == *'"situacao":"'* ]] || falha "resposta da API local: $resposta"

kill -TERM "$pid"
codigo=0
wait "$pid" || codigo=$?
pid=""
[ "$codigo" -eq 0 ] || falha "o serviço terminou com código $codigo: $(cat "$raiz/saida.txt")"
grep -q "serviço iniciado" "$dados/conector.log" || falha "log sem o início: $(cat "$dados/conector.log")"
grep -q "serviço parado" "$dados/conector.log" || falha "log sem a parada: $(cat "$dados/conector.log")"
echo "serviço sem capacidades: ok ($resposta)"
