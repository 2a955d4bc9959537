# Sourced by the test scripts: a throw-away Wine prefix for this run, with its server started and warmed
# up so that test processes do not inherit a half-started server. Every Wine step has a time limit.
wine_preparar() {
  export WINEPREFIX
  WINEPREFIX="$(mktemp -d /tmp/vestrio-wine.XXXXXX)"
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  timeout 300 wineboot -i </dev/null >/dev/null 2>&1 || { echo "wineboot falhou" >&2; return 1; }
  timeout 120 wine reg add 'HKCU\Software\Wine' /v Version /d win10 /f </dev/null >/dev/null 2>&1 || true
  # The service manager that came up while the prefix was being made cannot start our services (they
  # time out): the prefix's programs are started again on the finished prefix, under a server that
  # stays up. One started by wine itself ends once those programs go idle (about a minute), and then
  # every test process pays ~3 s to boot a new one.
  timeout 60 wineserver -k </dev/null >/dev/null 2>&1 || true
  timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || { echo "wineserver não reiniciou" >&2; return 1; }
  timeout 60 wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_encerrar() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  timeout 60 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
