#!/usr/bin/env bash
# Every test of the project, from a fresh clone: installs what is missing, then builds and tests the
# Linux build, the sanitizer builds (AddressSanitizer with UndefinedBehaviorSanitizer for every test,
# ThreadSanitizer for the concurrency tests), short fuzzing runs, and the Windows cross build (its tests
# run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/instalar-dependencias.sh

etapa() { printf '\n==== %s ====\n' "$*"; }

etapa "Servidor de biometria de teste (Node.js, pacotes do npm)"
npm ci --prefix ferramentas/servidor-teste --no-audit --no-fund
etapa "Teste do painel no navegador (playwright-core, do npm)"
npm ci --prefix tests/navegador --no-audit --no-fund

etapa "Linux"
cmake --preset linux
cmake --build --preset linux
ctest --preset linux

etapa "Linux com AddressSanitizer e UndefinedBehaviorSanitizer"
cmake --preset linux-asan
cmake --build --preset linux-asan
ctest --preset linux-asan

etapa "Testes de concorrência com ThreadSanitizer"
cmake --preset linux-tsan
cmake --build --preset linux-tsan --target testes_agente testes_ligacao testes_api_local testes_plataforma
ctest --preset linux-tsan

etapa "Fuzzing curto (libFuzzer)"
# Runs target fuzz_NOME for SEGUNDOS on its corpus in build/fuzz and its seeds in tests/fuzz; further
# arguments go to libFuzzer.
rodar_fuzz() {
  local nome=$1 segundos=$2
  shift 2
  mkdir -p "build/fuzz/corpus_$nome"
  "build/fuzz/tests/fuzz/fuzz_$nome" -max_total_time="$segundos" -artifact_prefix=build/fuzz/ "$@" \
    "build/fuzz/corpus_$nome" "tests/fuzz/semente_$nome"
}
cmake --preset fuzz
alvos_fuzz=(bir mensagem arquivo_posto opcoes pedido_http manipuladores_http)
cmake --build --preset fuzz --target "${alvos_fuzz[@]/#/fuzz_}"
rodar_fuzz bir 30 -max_len=4096
rodar_fuzz mensagem 20
rodar_fuzz arquivo_posto 20
rodar_fuzz opcoes 20
# Each request schedules its header deadline, which the deadline thread keeps until it passes: leaks are
# looked for at exit only, since a search after every run that allocated more than it freed would take
# nearly all the time.
rodar_fuzz pedido_http 20 -detect_leaks=0
rodar_fuzz manipuladores_http 20

etapa "Windows (mingw-w64), testes no Wine"
cmake --preset windows
cmake --build --preset windows
source scripts/wine-ambiente.sh
wine_preparar
trap wine_encerrar EXIT
timeout 1800 ctest --preset windows
