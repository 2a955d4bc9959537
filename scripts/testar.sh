#!/usr/bin/env bash
# Every test of the project, from a fresh clone: installs what is missing, then builds and tests the
# Linux build, the sanitizer builds (AddressSanitizer with UndefinedBehaviorSanitizer for every test,
# ThreadSanitizer for the concurrency tests), short fuzzing runs, and the Windows cross build (its tests
# run under Wine). Ends with a table of each stage's wall time; a failed stage is named on the last line.
set -euo pipefail
cd "$(dirname "$0")/.."

nomes_etapas=()
segundos_etapas=()
inicio_total=$SECONDS

# The time comes first: names with accents would throw a byte-counted column out of line.
tabela_etapas() {
  printf '\n %6s  %s\n' "Tempo" "Etapa"
  local i
  for i in "${!nomes_etapas[@]}"; do
    printf ' %3d:%02d  %s\n' $((segundos_etapas[i] / 60)) $((segundos_etapas[i] % 60)) "${nomes_etapas[$i]}"
  done
  local total=$((SECONDS - inicio_total))
  printf ' %3d:%02d  %s\n' $((total / 60)) $((total % 60)) "Total"
}

# Runs one stage: its name, then the command. A failure prints the table so far and names the stage.
etapa() {
  local nome=$1
  shift
  printf '\n==== %s ====\n' "$nome"
  local inicio=$SECONDS estado=0
  "$@" || estado=$?
  nomes_etapas+=("$nome")
  segundos_etapas+=($((SECONDS - inicio)))
  if [ "$estado" -ne 0 ]; then
    tabela_etapas
    echo "FALHOU na etapa: $nome (código $estado)"
    exit "$estado"
  fi
}

etapa "Dependências (pacotes Debian)" bash scripts/instalar-dependencias.sh
etapa "Dependências (npm: servidor de teste, navegador)" \
  bash -c 'npm ci --prefix ferramentas/servidor-teste --no-audit --no-fund &&
           npm ci --prefix tests/navegador --no-audit --no-fund'

etapa "Linux: compilação" bash -c 'cmake --preset linux && cmake --build --preset linux'
etapa "Linux: testes" ctest --preset linux

etapa "ASan+UBSan: compilação" bash -c 'cmake --preset linux-asan && cmake --build --preset linux-asan'
etapa "ASan+UBSan: testes" ctest --preset linux-asan

etapa "TSan: compilação" bash -c 'cmake --preset linux-tsan && cmake --build --preset linux-tsan --target \
  testes_agente testes_ligacao testes_api_local testes_plataforma'
etapa "TSan: testes de concorrência" ctest --preset linux-tsan

# Runs target fuzz_NOME for SEGUNDOS on its corpus in build/fuzz and its seeds in tests/fuzz, its output
# in build/fuzz/saida_NOME.txt (shown when it fails); further arguments go to libFuzzer.
rodar_fuzz() {
  local nome=$1 segundos=$2
  shift 2
  mkdir -p "build/fuzz/corpus_$nome"
  if ! "build/fuzz/tests/fuzz/fuzz_$nome" -max_total_time="$segundos" -artifact_prefix=build/fuzz/ "$@" \
    "build/fuzz/corpus_$nome" "tests/fuzz/semente_$nome" >"build/fuzz/saida_$nome.txt" 2>&1; then
    tail -n 60 "build/fuzz/saida_$nome.txt"
    echo "fuzz_$nome encontrou uma falha"
    return 1
  fi
  echo "fuzz_$nome: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "build/fuzz/saida_$nome.txt")"
}
# Each target runs for its own time on one core; two lanes keep both cores busy. A stage runs where
# errexit does not apply, so each run is chained to the next.
fuzz_rodar_todos() {
  (rodar_fuzz bir 30 -max_len=4096 && rodar_fuzz opcoes 20 &&
    # Each request schedules its header deadline, which the deadline thread keeps until it passes:
    # leaks are looked for at exit only, since a search after every run that allocated more than it
    # freed would take nearly all the time.
    rodar_fuzz pedido_http 20 -detect_leaks=0) &
  local primeira=$!
  local segunda_falhou=0
  rodar_fuzz mensagem 20 && rodar_fuzz arquivo_posto 20 && rodar_fuzz manipuladores_http 20 || segunda_falhou=1
  wait "$primeira" && [ "$segunda_falhou" -eq 0 ]
}
alvos_fuzz=(bir mensagem arquivo_posto opcoes pedido_http manipuladores_http)
etapa "Fuzzing: compilação" bash -c 'cmake --preset fuzz && cmake --build --preset fuzz --target "$@"' _ \
  "${alvos_fuzz[@]/#/fuzz_}"
etapa "Fuzzing: execuções curtas (libFuzzer)" fuzz_rodar_todos

etapa "Windows (mingw-w64): compilação" bash -c 'cmake --preset windows && cmake --build --preset windows'
source scripts/wine-ambiente.sh
trap wine_encerrar EXIT
etapa "Windows: prefixo do Wine" wine_preparar
etapa "Windows: testes no Wine" timeout 1800 ctest --preset windows

tabela_etapas
