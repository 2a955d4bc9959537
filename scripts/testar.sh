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

# Records a finished stage; a failure prints the table so far, names the stage and ends the run.
registrar() {
  local nome=$1 segundos=$2 estado=$3
  nomes_etapas+=("$nome")
  segundos_etapas+=("$segundos")
  if [ "$estado" -ne 0 ]; then
    tabela_etapas
    echo "FALHOU na etapa: $nome (código $estado)"
    exit "$estado"
  fi
}

# Runs one stage: its name, then the command.
etapa() {
  local nome=$1
  shift
  printf '\n==== %s ====\n' "$nome"
  local inicio=$SECONDS estado=0
  "$@" || estado=$?
  registrar "$nome" $((SECONDS - inicio)) "$estado"
}

# A stage started in the background beside the stages that follow, its output kept in build/etapas and
# shown when `aguardar` collects it; a process group of its own, ended with it if the run stops first.
# A build runs beside the tests of the build before it (which leave a core idle for minutes while their
# longest test runs) with the least CPU priority, so the tests beside it keep their pace; a test stage
# (`etapa_ao_lado`) keeps the normal priority, since its own waits and deadlines must keep theirs.
declare -A pid_em_fundo=() arquivo_em_fundo=()
_em_fundo() {
  local prioridade=$1 nome=$2
  shift 2
  mkdir -p build/etapas
  local arquivo="build/etapas/${#arquivo_em_fundo[@]}"
  arquivo_em_fundo[$nome]=$arquivo
  set -m
  (
    renice -n "$prioridade" -p "$BASHPID" >/dev/null
    inicio=$SECONDS
    estado=0
    "$@" >"$arquivo.txt" 2>&1 || estado=$?
    echo $((SECONDS - inicio)) >"$arquivo.segundos"
    exit "$estado"
  ) &
  pid_em_fundo[$nome]=$!
  set +m
}
etapa_em_fundo() { _em_fundo 19 "$@"; }
etapa_ao_lado() { _em_fundo 0 "$@"; }

aguardar() {
  local nome=$1 estado=0
  wait "${pid_em_fundo[$nome]}" || estado=$?
  unset "pid_em_fundo[$nome]"
  local arquivo=${arquivo_em_fundo[$nome]}
  printf '\n==== %s (em paralelo) ====\n' "$nome"
  cat "$arquivo.txt"
  registrar "$nome (em paralelo)" "$(cat "$arquivo.segundos")" "$estado"
}

ao_sair() {
  local pid
  for pid in "${pid_em_fundo[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  if declare -F wine_encerrar >/dev/null; then wine_encerrar; fi
}
trap ao_sair EXIT

etapa "Dependências (pacotes Debian)" bash scripts/instalar-dependencias.sh
etapa "Dependências (npm: servidor de teste, navegador)" \
  bash -c 'npm ci --prefix ferramentas/servidor-teste --no-audit --no-fund &&
           npm ci --prefix tests/navegador --no-audit --no-fund'

etapa "Formatação (clang-format)" bash scripts/conferir_formato.sh

# Configures and builds a preset; further arguments go to the build (e.g. --target).
compilar() { cmake --preset "$1" && cmake --build --preset "$@"; }
alvos_tsan=(testes_nucleo testes_agente testes_ligacao testes_api_local testes_plataforma testes_leitores_isolados testes_rede)
alvos_fuzz=(bir mensagem arquivo_posto opcoes pedido_http manipuladores_http protocolo_leitores)
alvos_fuzz=("${alvos_fuzz[@]/#/fuzz_}")

# Two test runs share the Linux build folder (the soak beside the rest): CTest writes the lists of each
# program's cases on its first run there, so they are written once here, before either run starts.
compilar_linux() { compilar linux && ctest --preset linux -N >/dev/null; }
etapa "Linux: compilação" compilar_linux
# The soak (a thousand captures through the real service) waits on the reader and the server far more
# than it computes: it runs beside the other Linux tests and the ASan stages instead of holding one of
# the Linux tests' two lanes for its whole length.
etapa_ao_lado "Linux: teste de resistência" ctest --preset linux -L resistencia
etapa_em_fundo "ASan+UBSan: compilação" compilar linux-asan
etapa "Linux: testes" ctest --preset linux -LE resistencia
aguardar "ASan+UBSan: compilação"

etapa_em_fundo "TSan: compilação" compilar linux-tsan --target "${alvos_tsan[@]}"
etapa_em_fundo "Fuzzing: compilação" compilar fuzz --target "${alvos_fuzz[@]}"
etapa_em_fundo "Windows (mingw-w64): compilação" compilar windows
etapa "ASan+UBSan: testes" ctest --preset linux-asan
aguardar "Linux: teste de resistência"

aguardar "TSan: compilação"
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
    # freed would take nearly all the time. Inputs up to 128 KiB reach past any header limit.
    rodar_fuzz pedido_http 20 -detect_leaks=0 -max_len=131072) &
  local primeira=$!
  local segunda_falhou=0
  rodar_fuzz mensagem 20 && rodar_fuzz arquivo_posto 20 && rodar_fuzz manipuladores_http 20 &&
    rodar_fuzz protocolo_leitores 10 || segunda_falhou=1
  wait "$primeira" && [ "$segunda_falhou" -eq 0 ]
}
aguardar "Fuzzing: compilação"
etapa "Fuzzing: execuções curtas (libFuzzer)" fuzz_rodar_todos

aguardar "Windows (mingw-w64): compilação"
source scripts/wine-ambiente.sh
etapa "Windows: prefixo do Wine" wine_preparar
etapa "Windows: testes no Wine" timeout 1800 ctest --preset windows

tabela_etapas
