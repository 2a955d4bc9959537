#!/usr/bin/env bash
# The main job, from a fresh clone: installs what is missing, builds the Linux executable and shows a
# station's whole life on this machine. The test biometric server (ferramentas/servidor-teste) runs on
# loopback; the station runs as the service role in the foreground with its data folder under a
# temporary directory and libfprint's virtual reader; the tray runs on a virtual display and opens the
# browser panel. The station pairs, goes online, answers three capture requests, and the demo ends by
# itself, saying where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

passo() { printf '\n>>> %s\n' "$*"; }

passo "preparando: pacotes, compilação e o servidor de teste"
bash scripts/instalar-dependencias.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target vestrio
npm ci --prefix ferramentas/servidor-teste --no-audit --no-fund >/dev/null
vestrio=$raiz/build/linux/src/agente/vestrio

pasta=$(mktemp -d /tmp/vestrio-demo.XXXXXX)
dados=$pasta/ConnectorTavrino
export ProgramData=$pasta FP_VIRTUAL_IMAGE=$pasta/leitor.sock
eventos=$pasta/servidor-eventos.jsonl
filhos=()
encerrar() {
  for p in "${filhos[@]}"; do kill -- "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap encerrar EXIT

# Waits up to $2 seconds for the command in the remaining arguments to succeed.
esperar() {
  local limite=$1
  shift
  for _ in $(seq 1 $((limite * 5))); do "$@" && return 0; sleep 0.2; done
  echo "ERRO: tempo esgotado esperando: $*" >&2
  exit 1
}
# The first event of the test server with this name, as its JSON line.
evento() { grep -m1 "\"evento\":\"$1\"" "$eventos"; }
tem_evento() { grep -q "\"evento\":\"$1\"" "$eventos"; }
campo() { sed -n "s/.*\"$1\":\"\\{0,1\\}\\([^\",}]*\\).*/\\1/p"; }
# GET on the service's local API, through its Unix socket.
api() { curl -s --max-time 5 --unix-socket "$dados/TavrinoDozadaVestrio.sock" "http://conector$1"; }

passo "servidor de biometria de teste no loopback (aceita o código de vínculo 4 s depois, como um operador)"
mkfifo "$pasta/comandos"
node ferramentas/servidor-teste/servidor.js --porta 0 --pasta "$pasta/capturas" --parear-apos 4000 \
  <"$pasta/comandos" >"$eventos" 2>"$pasta/servidor-erros.txt" &
filhos+=($!)
exec 4>"$pasta/comandos"
esperar 10 tem_evento ouvindo
porta=$(evento ouvindo | campo porta)
echo "ouvindo em ws://127.0.0.1:$porta/agente"

passo "posto.json apontando para o servidor de teste, ainda sem token"
mkdir -m 755 "$dados"
printf '{"url":"ws://127.0.0.1:%s/agente","token_cifrado":""}\n' "$porta" >"$dados/posto.json"
cat "$dados/posto.json"

passo "vestrio servico   (o serviço em primeiro plano, como o systemd o roda)"
"$vestrio" servico </dev/null >"$pasta/servico-saida.txt" 2>&1 &
servico=$!
filhos+=($servico)
esperar 15 tem_evento codigo
echo "código de vínculo mostrado ao usuário: $(evento codigo | campo codigo)"
echo "estado pela API local: $(api /estado)"

passo "vestrio bandeja   (numa tela virtual; o painel abre sozinho enquanto o posto espera o vínculo)"
mkdir "$pasta/bin"
# xdg-open gets a private page that leads to the panel: the recorder notes the address it leads to.
printf '#!/bin/sh\ngrep -o "url=[^\\"]*" "$1" | head -1 | cut -c5- >> "%s/painel.txt"\n' "$pasta" >"$pasta/bin/xdg-open"
chmod +x "$pasta/bin/xdg-open"
PATH="$pasta/bin:$PATH" XDG_RUNTIME_DIR="$pasta" setsid xvfb-run -a bash -c \
  'trayer --edge top --widthtype request --height 32 --SetDockType true & sleep 1; exec "$0" bandeja' \
  "$vestrio" >"$pasta/bandeja-saida.txt" 2>&1 &
filhos+=(-$!)
if esperar 20 test -s "$pasta/painel.txt"; then
  painel=$(head -1 "$pasta/painel.txt")
  echo "painel no navegador: $painel"
fi

passo "o operador aceita o código; o posto guarda o token cifrado e fica online"
esperar 20 tem_evento sessao
token=$(evento pareado | campo token)
echo "token entregue pelo servidor: $token"
cat "$dados/posto.json"
echo
if grep -q "$token" "$dados/posto.json"; then echo "ERRO: token em claro no posto.json" >&2; exit 1; fi
echo "o token não aparece em claro no arquivo (modo $(stat -c %a "$dados/posto.json"))"
esperar 10 eval 'api /estado | grep -q "\"situacao\":\"online\""'
echo "estado pela API local: $(api /estado)"

imagens=(../shared/data/digitais/sourceafis-java-test/{1_1,1_2,2_1}.png)
[ -f "${imagens[0]}" ] || imagens=("" "" "")
for i in 1 2 3; do
  passo "o servidor pede a captura demo-$i; o dedo chega pelo leitor virtual (${imagens[i - 1]:-imagem gerada})"
  echo "capturar demo-$i" >&4
  timeout 40 bash -c "until grep -q '\"pedido_id\":\"demo-$i\"' '$eventos'; do sleep 0.2; done" &
  espera=$!
  python3 scripts/leitor_virtual.py "$FP_VIRTUAL_IMAGE" "$espera" ${imagens[i - 1]:+"${imagens[i - 1]}"}
  wait "$espera" || { echo "ERRO: a captura demo-$i não chegou ao servidor" >&2; exit 1; }
  grep "\"pedido_id\":\"demo-$i\"" "$eventos"
done

capturas=("$pasta"/capturas/*.png)
passo "vestrio comparar   (as duas primeiras capturas recebidas pelo servidor)"
"$vestrio" comparar "${capturas[0]}" "${capturas[1]}" || echo "(código de saída $?)"

passo "vestrio diagnosticar"
"$vestrio" diagnosticar </dev/null || echo "(código de saída $?)"

if [ -n "${painel:-}" ]; then
  passo "o painel do navegador responde (o que a página mostra vem desta API)"
  curl -s --max-time 5 -H "X-Conector: 1" "${painel}api/estado" && echo
fi

passo "fim: o serviço recebe SIGTERM, como no desligamento do systemd"
kill -TERM "$servico"
wait "$servico" && echo "serviço encerrado com código 0"
tail -4 "$dados/conector.log"
echo
echo "Arquivos da demonstração em $pasta:"
echo "  posto.json e conector.log: $dados"
echo "  PNGs recebidos pelo servidor: $pasta/capturas"
echo "  eventos do servidor: $eventos"
