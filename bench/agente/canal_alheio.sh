#!/usr/bin/env bash
# The tray's latency on the local channel while an account with no session hammers it, both ways the
# service can stand: the socket open to every account (no logind, the server answers 403) and the socket
# limited by its access list (logind's sessions, stood in for by the tests' preloaded sd-login with an
# empty list, so the foreign account is refused at connect). Needs root.
# Usage: bench/agente/canal_alheio.sh [build dir, default build/linux-release] [foreign processes] [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/linux-release}"
alheios="${2:-8}"
segundos="${3:-5}"
sessoes=$(mktemp -d)
trap 'rm -rf "$sessoes"' EXIT
: >"$sessoes/uids"
echo "== sem logind: o soquete aceita todos, o servidor responde 403"
"$build/bench/agente/canal_alheio_bench" "$alheios" "$segundos" 2>/dev/null
echo "== com a lista de sessões: o sistema recusa a conta ao conectar"
LD_PRELOAD="$build/tests/apoio/libvestrio_sessoes_substitutas.so" VESTRIO_TESTE_SESSOES="$sessoes/uids" \
  "$build/bench/agente/canal_alheio_bench" "$alheios" "$segundos" 2>/dev/null
