#!/usr/bin/env bash
# The tray on a virtual display, each case with a display and a session bus of its own. A file plays
# the service's state.
# - com_anfitriao, a StatusNotifier host (anfitriao_sni.py) on the bus: the watcher has our item; its
#   title, status and picture follow the state (the picture a PNG in the runtime folder, with the
#   state's dot and the figure drawn in it); the menu carries the tray's items and the status text;
#   activating "Abrir painel" over D-Bus, and a middle click on the item, open the panel; "Fechar
#   ícone" ends the tray with status 0 and the item leaves the watcher; the tray never says it has no
#   place for its icon.
# - sem_lugar, neither a StatusNotifier host nor an XEmbed tray: the tray says so once on its error
#   output and opens the panel by itself; pairing later opens it once more, the notice stays one line.
#   When a host then comes (a panel that starts after the tray), the item registers with the state
#   shown so far, and its menu works.
# Usage: bandeja_sni.sh BANDEJA_ROTEIRIZADA
set -u
export BANDEJA="$1"
export APOIO="$(dirname "$0")"

if [ $# -eq 1 ]; then
  for caso in com_anfitriao sem_lugar; do
    echo "$caso"
    export PASTA=$(mktemp -d /tmp/vestrio-bandeja-sni.XXXXXX)
    timeout 120 xvfb-run -a -s "-noreset" dbus-run-session -- bash "$0" "$1" "$caso"
    codigo=$?
    rm -rf "$PASTA"
    [ $codigo -eq 0 ] || exit 1
  done
  echo "1 passed, 0 failed"
  exit 0
fi

. "$APOIO/tela_de_teste.sh"
filhos=()
trap 'kill ${filhos[*]} 2>/dev/null' EXIT
sni() { /usr/bin/python3 "$APOIO/anfitriao_sni.py" "$@"; }
painel_aberto() { grep -qE "^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/$" "$PASTA/abertos"; }

iniciar_vigia() {
  sni vigia >"$PASTA/vigia" 2>&1 &
  filhos+=($!)
  esperar grep -q pronto "$PASTA/vigia" || falhou "o vigia não começou: $(cat "$PASTA/vigia")"
}

item=""
esperar_item() {
  esperar eval 'item=$(sni itens | head -1); [ -n "$item" ]' || falhou "o item não se registrou no vigia"
}
propriedade() { sni propriedade "$item" "$1"; }
# Title, status and picture for a state: the PNG named in IconName (and AttentionIconName) under
# IconThemePath, with pixels of the dot and of its figure.
mostra() {
  [ "$(propriedade Title)" = "$1" ] && [ "$(propriedade Status)" = "$2" ] || return 1
  [ "$(propriedade AttentionIconName)" = "$(propriedade IconName)" ] || return 1
  local figura
  figura="$(propriedade IconThemePath)/$(propriedade IconName).png"
  [ "$(convert "$figura" -depth 8 txt:- | grep -ci "$3")" -ge 40 ] &&
    [ "$(/usr/bin/python3 "$APOIO/figura_no_ponto.py" "$figura" "$3")" -ge 8 ]
}
descrever() { echo "$(propriedade Title) | $(propriedade Status) | $(propriedade IconName)"; }

# "Fechar ícone" from the item's menu ends the tray with status 0 and takes the item off the watcher.
fechar_pelo_menu() {
  local processo=$1
  sni clicar "$item" "Fechar ícone (o conector continua funcionando)" || falhou "clique em Fechar ícone"
  esperar eval '! kill -0 $processo 2>/dev/null' || falhou "Fechar ícone não terminou a bandeja"
  wait $processo
  local codigo=$?
  [ $codigo -eq 0 ] || falhou "a bandeja saiu com $codigo"
  esperar eval '[ -z "$(sni itens)" ]' || falhou "o item continuou no vigia"
}

com_anfitriao() {
  iniciar_vigia

  echo online >"$PASTA/estado"
  "$BANDEJA" "$PASTA/estado" 2>"$PASTA/erros" &
  bandeja=$!
  filhos+=($bandeja)
  esperar_item

  esperar mostra "Vestrio — Online: pronto para ler digitais" Active "#00833F" || falhou "online: $(descrever)"
  [ "$(propriedade IconThemePath)" = "$PASTA/vestrio" ] ||
    falhou "figuras fora da pasta do usuário: $(propriedade IconThemePath)"
  verde=$(propriedade IconName)
  echo servico_parado >"$PASTA/estado"
  esperar mostra "Vestrio — O serviço do conector está parado: clique aqui > Diagnóstico" NeedsAttention \
    "#C62828" || falhou "parado: $(descrever)"
  [ "$(propriedade IconName)" != "$verde" ] || falhou "a figura não mudou"
  echo aguardando_vinculo >"$PASTA/estado"
  esperar mostra "Vestrio — Aguardando vínculo: código 123 456" Active "#FFB900" || falhou "vínculo: $(descrever)"
  esperar painel_aberto || falhou "painel não abriu sozinho"

  local esperado
  esperado=$(printf '%s\n' "Tavrino Didora — Vestrio" "Aguardando vínculo: código 123 456" "" \
    "Abrir painel (status, teste e diagnóstico)" "Abrir registro (log)" "" \
    "Fechar ícone (o conector continua funcionando)")
  [ "$(sni rotulos "$item")" = "$esperado" ] || falhou "menu: $(sni rotulos "$item")"

  sni clicar "$item" "Abrir painel (status, teste e diagnóstico)" || falhou "clique no item do menu"
  esperar eval '[ $(abertos) -eq 2 ]' || falhou "o item do menu não abriu o painel"
  sni secundario "$item" || falhou "clique do meio"
  esperar eval '[ $(abertos) -eq 3 ]' || falhou "o clique do meio não abriu o painel"
  [ "$(sort -u "$PASTA/abertos" | wc -l)" -eq 1 ] || falhou "endereços diferentes: $(cat "$PASTA/abertos")"

  fechar_pelo_menu $bandeja
  ! grep -q "não tem onde mostrar" "$PASTA/erros" || falhou "disse que não tem onde mostrar o ícone"
}

sem_lugar() {
  echo online >"$PASTA/estado"
  "$BANDEJA" "$PASTA/estado" 2>"$PASTA/erros" &
  bandeja=$!
  filhos+=($bandeja)
  esperar painel_aberto || falhou "o painel não abriu no lugar do ícone"
  curl -fsS "$(head -1 "$PASTA/abertos")" | grep -q "<html" || falhou "o painel não respondeu"
  echo aguardando_vinculo >"$PASTA/estado"
  esperar eval '[ $(abertos) -eq 2 ]' || falhou "o vínculo não abriu o painel"
  local aviso="bandeja: esta sessão não tem onde mostrar o ícone: o painel da área de trabalho não aceita \
ícones de status (StatusNotifier) e não há bandeja do sistema (XEmbed); o painel abre no navegador, com o \
status e o código de vínculo"
  # One line, after the log's date and time.
  [ "$(grep -c . "$PASTA/erros")" -eq 1 ] && [ "$(cut -d" " -f3- "$PASTA/erros")" = "$aviso" ] ||
    falhou "aviso: $(cat "$PASTA/erros")"
  kill -0 $bandeja || falhou "a bandeja terminou"

  iniciar_vigia
  esperar_item
  esperar mostra "Vestrio — Aguardando vínculo: código 123 456" Active "#FFB900" ||
    falhou "item do anfitrião que chegou depois: $(descrever)"
  fechar_pelo_menu $bandeja
}

"$2"
