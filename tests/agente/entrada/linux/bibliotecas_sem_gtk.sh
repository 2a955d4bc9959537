#!/usr/bin/env bash
# GTK and the appindicator library are the tray's alone: "comparar" and the service role run without
# mapping them, while the tray role opens the desktop module and GTK with it; without its module the
# tray says what to do. libfprint and GLib are the readers' process's alone: the service never maps them.
# The dynamic linker's own report (LD_DEBUG=files) names every library a process
# loads, at start or later through dlopen; the running service's memory map is read as well.
# Usage: bibliotecas_sem_gtk.sh EXECUTAVEL [DADOS_COMPARTILHADOS]
set -u
exe="$1"
dados_compartilhados="${2:-}"
pasta=$(mktemp -d)
trap 'kill ${servico:-} 2>/dev/null; rm -rf "$pasta"' EXIT
falhas=0
falhou() { echo "FALHOU: $*"; falhas=1; }
gtk='lib((gtk|gdk)-3|ayatana-appindicator3)\.so'
carregou_gtk() { grep -Eq "file=[^ ]*$gtk" "$1"; }

# comparar: two real images where the shared sets are present, else a plain grey image made here (the
# command then refuses it for too few minutiae, after decoding and extracting it).
digitais="$dados_compartilhados/digitais/fvc2002-db1b"
if [ -f "$digitais/101_1.png" ]; then
  a="$digitais/101_1.png" b="$digitais/101_2.png"
else
  echo "sem $digitais: comparar recebe uma imagem cinza gerada aqui"
  python3 - "$pasta/cinza.png" <<'FIM'
import struct, sys, zlib
largura, altura = 300, 300
def bloco(tipo, dados):
    return struct.pack(">I", len(dados)) + tipo + dados + struct.pack(">I", zlib.crc32(tipo + dados))
linhas = b"".join(b"\0" + bytes([128]) * largura for _ in range(altura))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + bloco(b"IHDR", struct.pack(">IIBBBBB", largura, altura, 8, 0, 0, 0, 0))
                              + bloco(b"IDAT", zlib.compress(linhas)) + bloco(b"IEND", b""))
FIM
  a="$pasta/cinza.png" b="$pasta/cinza.png"
fi
LD_DEBUG=files LD_DEBUG_OUTPUT="$pasta/comparar" "$exe" comparar "$a" "$b" >"$pasta/comparar.txt" 2>&1
grep -Eq "pontuação|captura_ruim" "$pasta/comparar.txt" || falhou "comparar não comparou: $(cat "$pasta/comparar.txt")"
carregou_gtk "$pasta"/comparar.* && falhou "comparar carregou o GTK: $(grep -Eho "file=[^ ]*$gtk" "$pasta"/comparar.*)"

# The service role in the foreground, its station trying to pair with a loopback server where nobody
# listens, until its start is logged.
mkdir -m 755 "$pasta/ConnectorTavrino"
printf '{"url":"ws://127.0.0.1:9/agente","token_cifrado":""}\n' >"$pasta/ConnectorTavrino/posto.json"
ProgramData="$pasta" LD_DEBUG=files LD_DEBUG_OUTPUT="$pasta/servico" "$exe" servico </dev/null >/dev/null 2>&1 &
servico=$!
for _ in $(seq 1 100); do
  grep -q "serviço iniciado" "$pasta/ConnectorTavrino/conector.log" 2>/dev/null && break
  sleep 0.1
done
if ! grep -q "serviço iniciado" "$pasta/ConnectorTavrino/conector.log" 2>/dev/null; then
  falhou "o serviço não registrou o início"
else
  grep -Eq "$gtk" "/proc/$servico/maps" && falhou "o serviço mapeou o GTK: $(grep -Eo "/[^ ]*$gtk[^ ]*" "/proc/$servico/maps" | sort -u)"
  grep -q "vestrio-tela.so" "/proc/$servico/maps" && falhou "o serviço abriu o módulo gráfico"
  fprint='lib(fprint-2|glib-2\.0|gio-2\.0)\.so|vestrio-fprint\.so'
  grep -Eq "$fprint" "/proc/$servico/maps" &&
    falhou "o serviço mapeou o libfprint: $(grep -Eo "/[^ ]*($fprint)[^ ]*" "/proc/$servico/maps" | sort -u)"
fi
kill -TERM $servico
wait $servico
carregou_gtk "$pasta"/servico.* && falhou "o serviço carregou o GTK"

# The tray opens the module and GTK with it, also where no display then lets it show the icon.
export XDG_RUNTIME_DIR="$pasta"
(unset DISPLAY WAYLAND_DISPLAY; LD_DEBUG=files LD_DEBUG_OUTPUT="$pasta/bandeja" "$exe" bandeja >/dev/null 2>"$pasta/bandeja.txt")
carregou_gtk "$pasta"/bandeja.* || falhou "a bandeja não carregou o GTK"
grep -q "não há sessão gráfica aberta" "$pasta/bandeja.txt" || falhou "bandeja sem tela: $(cat "$pasta/bandeja.txt")"

# Without its module beside it (nor in ../lib/vestrio), the tray says where it looked and what to do.
mkdir -p "$pasta/sozinho/bin"
cp "$exe" "$pasta/sozinho/bin/vestrio"
(unset DISPLAY WAYLAND_DISPLAY; "$pasta/sozinho/bin/vestrio" bandeja >/dev/null 2>"$pasta/sozinho.txt")
codigo=$?
esperada="não foi possível mostrar o ícone: o módulo gráfico do Vestrio (vestrio-tela.so) não está em $pasta/sozinho/bin nem em $pasta/sozinho/lib/vestrio; reinstale o Vestrio"
[ $codigo -eq 1 ] || falhou "bandeja sem o módulo: código $codigo"
grep -qF "$esperada" "$pasta/sozinho.txt" || falhou "bandeja sem o módulo: $(cat "$pasta/sozinho.txt")"

[ $falhas -eq 0 ] && echo "1 passed, 0 failed" || echo "0 passed, 1 failed"
exit $falhas
