#!/usr/bin/env bash
# The information box on the desktop: of two trays started in one session, one keeps running and the
# other shows a box captioned with the product name and, once the user closes it, exits with 0. Runs
# on a virtual display (GTK on Linux, MessageBoxW under Wine); the box is closed with the Enter key.
# Usage: caixa_mensagem.sh EXECUTAVEL [EMULADOR]
set -u
exe="$1"
emulador="${2:-}"
sessao=$(mktemp -d)
trap 'rm -rf "$sessao"' EXIT

export exe emulador sessao
xvfb-run -a -s "-noreset" bash -c '
  export XDG_RUNTIME_DIR="$sessao"
  # xvfb-run gives its server a few seconds to start; under load it may need more. The server does not
  # reset when this check, its first client, leaves (-noreset): a client arriving then would be refused.
  for _ in $(seq 1 60); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.5; done
  # Wine draws windows through the desktop process of its prefix, which a process started without a
  # display may already have brought up headless: the box gets a prefix of its own, made on this display.
  if [ -n "$emulador" ]; then
    export WINEPREFIX=$(mktemp -d /tmp/vestrio-wine-caixa.XXXXXX)
    trap "kill \$a \$b 2>/dev/null; timeout 60 wineserver -k >/dev/null 2>&1; rm -rf \"\$WINEPREFIX\"" EXIT
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
  else
    trap "kill \$a \$b 2>/dev/null" EXIT
  fi
  $emulador "$exe" bandeja 2>"$sessao/erros-a" &
  a=$!
  $emulador "$exe" bandeja 2>"$sessao/erros-b" &
  b=$!
  janela=""
  # The first window of a new Wine prefix can take a long while on a busy machine.
  for _ in $(seq 1 240); do
    janela=$(xdotool search --name "Tavrino Didora — Vestrio" 2>/dev/null | head -1)
    [ -n "$janela" ] && break
    sleep 0.5
  done
  if [ -z "$janela" ]; then
    echo "FALHOU: a caixa de mensagem não apareceu; erros: $(cat "$sessao"/erros-*)"
    exit 1
  fi
  sleep 1
  if ! kill -0 $a 2>/dev/null || ! kill -0 $b 2>/dev/null; then
    echo "FALHOU: uma bandeja terminou antes de a caixa ser fechada"
    exit 1
  fi
  xdotool windowactivate --sync "$janela" 2>/dev/null || xdotool windowfocus --sync "$janela"
  xdotool key --clearmodifiers Return
  fechou=""
  for _ in $(seq 1 60); do
    kill -0 $a 2>/dev/null || fechou=$a
    kill -0 $b 2>/dev/null || fechou=$b
    [ -n "$fechou" ] && break
    sleep 0.5
  done
  if [ -z "$fechou" ]; then
    echo "FALHOU: Enter não fechou a caixa"
    exit 1
  fi
  wait $fechou
  codigo=$?
  [ "$codigo" -eq 0 ] || { echo "FALHOU: código de saída $codigo, esperado 0"; exit 1; }
  [ $fechou = $a ] && outra=$b || outra=$a
  kill -0 $outra 2>/dev/null || { echo "FALHOU: a outra bandeja também terminou"; exit 1; }
'
resultado=$?
[ $resultado -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $resultado
