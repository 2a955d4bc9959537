#!/usr/bin/env bash
# The tray on a virtual display with trayer as the system tray (XEmbed) and no StatusNotifier host. A
# file plays the service's state. Checks, each wait bounded: the icon shows the state's colour and the
# figure drawn in its dot (pixels of the status dot in a screenshot of the tray) and follows a change;
# pairing opens the panel by itself once; a left click opens it again (through the recorder of
# tela_de_teste.sh), and so does the panel's launcher; a second tray shows its message box and exits 0
# while the first keeps running; "Fechar ícone" from the menu ends the tray with status 0; the tray,
# which has a place on the screen, never says it has none.
# Usage: bandeja_na_tela.sh BANDEJA_ROTEIRIZADA
set -u
export BANDEJA="$1"
export PASTA=$(mktemp -d /tmp/vestrio-bandeja.XXXXXX)
trap 'rm -rf "$PASTA"' EXIT

export APOIO="$(dirname "$0")"
# A session bus of its own, where no StatusNotifier watcher answers: the tray takes the XEmbed icon.
timeout 150 xvfb-run -a -s "-noreset" dbus-run-session -- bash -c '
  set -u
  . "$APOIO/tela_de_teste.sh"
  filhos=()
  trap "kill \${filhos[*]} 2>/dev/null" EXIT

  trayer --edge top --align left --widthtype request --height 32 --expand false --SetDockType true \
    --transparent false --tint 0x000000 &
  filhos+=($!)
  painel=""
  esperar eval "painel=\$(xdotool search --name \"^panel\$\" | head -1); [ -n \"\$painel\" ]" || falhou "trayer não abriu"

  # Pixels of one exact colour in the tray area.
  pixels() { import -window root -crop 120x40+0+0 "$PASTA/tela.png" 2>/dev/null &&
    convert "$PASTA/tela.png" -depth 8 txt:- | grep -ci "$1"; }
  cor_na_bandeja() { [ "$(pixels "$1")" -ge 40 ]; }
  # The figure in the dot (check, clock, cross) reaches the screen: pixels of its colour inside the dot.
  figura_no_ponto() {
    local n
    n=$(/usr/bin/python3 "$APOIO/figura_no_ponto.py" "$PASTA/tela.png" "$1")
    [ "$n" -ge 8 ] || falhou "sem a figura no ponto $1 ($n pixels)"
  }

  echo online > "$PASTA/estado"
  "$BANDEJA" "$PASTA/estado" 2>"$PASTA/erros" &
  bandeja=$!
  filhos+=($bandeja)
  esperar cor_na_bandeja "#00833F" || falhou "ícone verde não apareceu"
  [ "$(pixels "#C62828")" -eq 0 ] || falhou "vermelho junto com o verde"
  figura_no_ponto "#00833F"

  echo servico_parado > "$PASTA/estado"
  esperar cor_na_bandeja "#C62828" || falhou "ícone não ficou vermelho"
  [ "$(pixels "#00833F")" -eq 0 ] || falhou "verde continuou"
  figura_no_ponto "#C62828"

  echo aguardando_vinculo > "$PASTA/estado"
  esperar cor_na_bandeja "#FFB900" || falhou "ícone não ficou amarelo"
  figura_no_ponto "#FFB900"
  esperar grep -qE "^http://127\.0\.0\.1:[0-9]+/[0-9a-f]{32}/$" "$PASTA/abertos" || falhou "painel não abriu sozinho"
  endereco=$(head -1 "$PASTA/abertos")
  curl -fsS "$endereco" | grep -q "<html" || falhou "o painel não respondeu em $endereco"

  # A left click on the icon opens the same panel again.
  eval "$(xdotool getwindowgeometry --shell "$painel")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
  esperar eval "[ \$(grep -c . \"\$PASTA/abertos\") -eq 2 ]" || falhou "clique no ícone não abriu o painel"
  [ "$(sort -u "$PASTA/abertos")" = "$endereco" ] || falhou "endereços diferentes: $(cat "$PASTA/abertos")"

  # The launcher asks the running tray, which opens the same panel once more.
  timeout 30 "$BANDEJA" "$PASTA/estado" painel || falhou "o lançador do painel saiu com $?"
  esperar eval "[ \$(grep -c . \"\$PASTA/abertos\") -eq 3 ]" || falhou "o lançador não abriu o painel"
  [ "$(sort -u "$PASTA/abertos")" = "$endereco" ] || falhou "endereços diferentes: $(cat "$PASTA/abertos")"

  # A second tray only shows its message; Enter closes it and it exits 0.
  "$BANDEJA" "$PASTA/estado" 2>/dev/null &
  segunda=$!
  filhos+=($segunda)
  caixa=""
  esperar eval "caixa=\$(xdotool search --name \"Tavrino Didora — Vestrio\" | head -1); [ -n \"\$caixa\" ]" ||
    falhou "a segunda bandeja não mostrou a mensagem"
  xdotool windowactivate --sync "$caixa" 2>/dev/null || xdotool windowfocus --sync "$caixa"
  xdotool key --clearmodifiers Return
  esperar eval "! kill -0 $segunda 2>/dev/null" || falhou "a mensagem não fechou"
  wait $segunda || falhou "a segunda bandeja saiu com $?"
  kill -0 $bandeja 2>/dev/null || falhou "a primeira bandeja terminou"

  # Right click: the menu; its last item is "Fechar ícone".
  janelas() { xdotool search --onlyvisible --class bandeja_roteirizada 2>/dev/null | wc -l; }
  antes=$(janelas)
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  esperar eval "[ \$(janelas) -gt $antes ]" || falhou "o menu não apareceu"
  xdotool key --clearmodifiers Up Return
  esperar eval "! kill -0 $bandeja 2>/dev/null" || falhou "Fechar ícone não terminou a bandeja"
  wait $bandeja
  codigo=$?
  [ $codigo -eq 0 ] || falhou "a bandeja saiu com $codigo"
  [ $(grep -c . "$PASTA/abertos") -eq 3 ] || falhou "o painel abriu de novo sozinho: $(cat "$PASTA/abertos")"
  ! grep -q "não tem onde mostrar" "$PASTA/erros" || falhou "disse que não tem onde mostrar o ícone"
  echo "1 passed, 0 failed"
'
