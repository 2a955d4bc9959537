#!/usr/bin/env bash
# The service role as systemd runs it: in the foreground, logging to conector.log in the data folder,
# until SIGTERM, after which it logs its stop and exits with 0.
set -u
exe="$1"
dados=$(mktemp -d)
trap 'rm -rf "$dados"' EXIT
log="$dados/ConnectorTavrino/conector.log"
# A station file naming a loopback server where nobody listens: the station keeps trying to pair there,
# and nothing leaves the machine.
mkdir -m 755 "$dados/ConnectorTavrino"
printf '{"url":"ws://127.0.0.1:9/agente","token_cifrado":""}\n' >"$dados/ConnectorTavrino/posto.json"

ProgramData="$dados" "$exe" servico </dev/null >"$dados/saida.txt" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  grep -q "serviço iniciado (versão 1.1.0+d9120fc)" "$log" 2>/dev/null && break
  sleep 0.1
done
falhas=0
grep -q "serviço iniciado" "$log" 2>/dev/null || { echo "FALHOU: o serviço não registrou o início"; falhas=1; }
# The local API answers on the service's socket while the station tries to pair.
estado=$(timeout 10 python3 - "$dados/ConnectorTavrino/TavrinoDozadaVestrio.sock" <<'FIM'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(b"GET /estado HTTP/1.1\r\nHost: conector\r\nConnection: close\r\n\r\n")
resposta = b""
while parte := s.recv(4096):
    resposta += parte
print(resposta.decode())
FIM
)
grep -q '^HTTP/1.1 200' <<<"$estado" && grep -q '"situacao":"' <<<"$estado" ||
  { echo "FALHOU: /estado pelo soquete local: $estado"; falhas=1; }
kill -TERM $pid
for _ in $(seq 1 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  echo "FALHOU: o serviço não parou com SIGTERM"
  kill -KILL $pid
  falhas=1
fi
wait $pid
codigo=$?
[ $codigo -eq 0 ] || { echo "FALHOU: código de saída $codigo"; falhas=1; }
tail -1 "$log" | grep -q " serviço parado$" || { echo "FALHOU: última linha do log: $(tail -1 "$log")"; falhas=1; }
[ "$(stat -c %a "$dados/ConnectorTavrino")" = 755 ] || { echo "FALHOU: pasta de dados sem modo 755"; falhas=1; }
[ $falhas -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $falhas
