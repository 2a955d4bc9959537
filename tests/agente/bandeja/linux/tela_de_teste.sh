# Shared by the tests of the tray on a virtual display, sourced with PASTA naming the test's folder:
# xdg-open replaced by a recorder of the addresses it was asked to open (on a display the real one
# would prefer the system's browser to $BROWSER), the runtime folder there, and bounded waits.
export XDG_RUNTIME_DIR="$PASTA"
unset XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
# GTK's accessibility bridge would start its own bus beside the test's.
export NO_AT_BRIDGE=1
mkdir -p "$PASTA/bin"
# xdg-open gets a page that leads to the panel; the recorder notes the address the page leads to.
printf "#!/bin/sh\ngrep -o 'url=[^\"]*' \"\$1\" | head -1 | cut -c5- >> \"%s/abertos\"\n" "$PASTA" \
  > "$PASTA/bin/xdg-open"
chmod +x "$PASTA/bin/xdg-open"
export PATH="$PASTA/bin:$PATH"
touch "$PASTA/abertos"

falhou() { echo "FALHOU: $*"; echo "erros da bandeja: $(cat "$PASTA/erros" 2>/dev/null)"; exit 1; }

# Waits up to 30 s for a command to succeed.
esperar() {
  for _ in $(seq 1 60); do "$@" && return 0; sleep 0.5; done
  return 1
}

abertos() { grep -c . "$PASTA/abertos"; }

# xvfb-run gives its server a few seconds to start; under load it may need more. The server does not
# reset when this check, its first client, leaves (-noreset): a client arriving then would be refused.
esperar xdotool getdisplaygeometry >/dev/null 2>&1 || falhou "a tela virtual não abriu"
