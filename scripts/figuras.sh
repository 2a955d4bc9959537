#!/usr/bin/env bash
# The station's figures in one table: capture request to reply on the wire, raw record to PNG, the
# fingerprint engine's extraction and matching, "comparar" as a user runs it (wall time, peak memory, the
# libraries it loads), the local API's throughput, the idle service's memory, libraries and CPU, how
# soon the service is back on the server after the computer wakes up, the executables' sizes on both
# platforms, the Debian package's size, build time and its unit's exposure, the Windows package's size
# and its silent install and removal times under Wine, and how soon the Windows report names a driver
# that refuses the raw image. Builds the release and Windows presets first; takes about ten minutes, most
# of it in the engine's benchmark over the real image sets and the idle minute.
# Figures depend on the machine's load: run it on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/instalar-dependencias.sh >/dev/null
cmake --preset linux-release >/dev/null && cmake --build --preset linux-release >/dev/null
cmake --preset windows >/dev/null && cmake --build --preset windows --target vestrio pacote winbio_teste >/dev/null
r=build/linux-release
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

echo "medindo: resposta de captura..." >&2
"$r/bench/agente/agente_bench" --benchmark_format=json >"$t/agente.json" 2>/dev/null
echo "medindo: registro cru para PNG..." >&2
"$r/bench/captura/bench_captura" --benchmark_format=json >"$t/captura.json" 2>/dev/null
echo "medindo: motor (extração, comparação)..." >&2
"$r/bench/motor/motor_bench" --benchmark_format=json >"$t/motor.json" 2>/dev/null
echo "medindo: motor com o alocador mantendo a memória..." >&2
# glibc keeps freed blocks instead of giving them back to the kernel (its mmap threshold at the maximum).
MALLOC_TRIM_THRESHOLD_=4000000000 MALLOC_MMAP_THRESHOLD_=33554432 "$r/bench/motor/motor_bench" \
  --benchmark_filter='/1/|construcao' --benchmark_format=json >"$t/motor_mantida.json" 2>/dev/null
echo "medindo: API local..." >&2
"$r/bench/agente/api_local_bench" 1 5 >"$t/api.txt" 2>/dev/null
"$r/bench/agente/api_local_bench" 4 5 >"$t/api4.txt" 2>/dev/null
"$r/bench/agente/api_local_bench" 1 5 2000 >"$t/api_ociosas.txt" 2>/dev/null
echo "medindo: comparar, um processo por par..." >&2
bash bench/agente/comparar.sh "$r" >"$t/comparar.txt"
echo "medindo: serviço ocioso por um minuto..." >&2
bash bench/agente/ocioso.sh "$r" servico >"$t/ocioso.txt" 2>/dev/null
echo "medindo: volta ao servidor depois de acordar..." >&2
"$r/bench/agente/despertar_bench" 50 >"$t/despertar.txt" 2>/dev/null || true
echo "medindo: pacote Debian e a exposição da sua unidade..." >&2
pacote="$(ls "$r"/pacote/vestrio_*.deb)"
rm "$pacote"
inicio=$(date +%s%N)
cmake --build --preset linux-release --target pacote >/dev/null
echo $(( ($(date +%s%N) - inicio) / 1000000 )) >"$t/montagem.txt"
bash pacote/linux/testes/unidade.sh "$pacote" >"$t/unidade.txt" 2>/dev/null
msi=build/windows/pacote/Vestrio-$(sed -n 's/^project(Vestrio VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)-x64.msi
echo "medindo: instalação e remoção do MSI no Wine..." >&2
bash bench/pacote/msi_wine.sh "$msi" >"$t/msi.txt"
echo "medindo: diagnóstico de um driver que recusa a imagem pura, no Wine..." >&2
bash bench/captura/imagem_pura_wine.sh build/windows/src/agente/Vestrio.exe build/windows/tests/agente/captura/winbio.dll \
  >"$t/imagem_pura.txt"

python3 - "$t" "$r/src/agente/vestrio" build/windows/src/agente/Vestrio.exe "$pacote" "$msi" <<'FIM'
import json, os, re, statistics, sys

pasta, linux, windows, pacote, msi = sys.argv[1:]
def bench(nome):
    return json.load(open(os.path.join(pasta, nome)))["benchmarks"]
def texto(nome):
    return open(os.path.join(pasta, nome)).read()

linhas = []
def linha(figura, valor, meta=""):
    linhas.append((figura, valor, meta))

for b in bench("agente.json"):
    linha("captura: \"capturar\" até o quadro \"captura\" no fio, 400x400",
          f"{b['real_time']:.0f} µs", "< 1 ms")

captura = [b for b in bench("captura.json") if b.get("aggregate_name") == "median"]
if captura:
    linha(f"registro cru → PNG por captura real (mediana de {len(captura)} imagens)",
          f"{statistics.median(b['real_time'] for b in captura):.2f} ms")

def media_motor(tipo, contador, fator, arquivo="motor.json"):
    """Mean over the FVC sets of one engine figure, one worker where the benchmark varies them."""
    valores = []
    for b in bench(arquivo):
        partes = b["name"].split("/")
        if partes[0] == tipo and "sourceafis" not in partes[1] and (len(partes) < 3 or partes[2] == "1"):
            valores.append(b[contador] * fator)
    return statistics.mean(valores)
linha("motor: extração por imagem, 1 trabalhador (média dos conjuntos FVC)",
      f"{media_motor('extracao', 's_por_imagem', 1e3):.1f} ms", "≤ 1/3 da referência (~28 ms)")
linha("motor: comparação por par, 1 trabalhador (média dos conjuntos FVC)",
      f"{media_motor('comparacao', 's_por_par', 1e6):.1f} µs", "≤ 1/3 da referência (~72 µs)")
linha("motor: construção do comparador por sonda (média dos conjuntos FVC)",
      f"{media_motor('construcao', 's_por_sonda', 1e6):.0f} µs", "referência ~2 ms")
for rotulo, arquivo in (("padrão da glibc", "motor.json"), ("memória mantida", "motor_mantida.json")):
    linha(f"motor, 1 trabalhador, alocador com {rotulo}: extração por imagem, faltas de página por imagem",
          f"{media_motor('extracao', 's_por_imagem', 1e3, arquivo):.1f} ms, "
          f"{media_motor('extracao', 'faltas_por_imagem', 1, arquivo):.0f} faltas")
    linha(f"motor, 1 trabalhador, alocador com {rotulo}: construção por sonda, comparação por par",
          f"{media_motor('construcao', 's_por_sonda', 1e6, arquivo):.0f} µs, "
          f"{media_motor('comparacao', 's_por_par', 1e6, arquivo):.1f} µs")

def api_local(arquivo):
    api = texto(arquivo)
    return (re.search(r"pedidos/s\s+(\d+)", api).group(1), re.search(r"p99\s+(\d+)", api).group(1),
            re.search(r"máximo\s+(\d+)", api).group(1), api)

pedidos, p99, _, _ = api_local("api.txt")
linha("API local: GET /estado pelo canal local, 1 cliente, com capturas ao lado",
      f"{pedidos} pedidos/s, p99 {p99} µs", "≥ 5000/s, p99 < 2 ms")
pedidos, p99, _, _ = api_local("api4.txt")
linha("API local: o mesmo com 4 clientes", f"{pedidos} pedidos/s, p99 {p99} µs")
pedidos, p99, maximo, api = api_local("api_ociosas.txt")
ociosas = re.search(r"(\d+) conexões ociosas abertas antes: memória ([+-]\d+) kB, threads (\d+) -> (\d+)", api)
linha("API local: 2000 conexões ociosas abertas por um cliente hostil",
      f"memória {ociosas.group(2)} kB, threads {ociosas.group(3)} -> {ociosas.group(4)}", "< 5 MB")
linha("API local: GET /estado com as 2000 conexões ociosas abertas",
      f"{pedidos} pedidos/s, p99 {p99} µs, máximo {maximo} µs", "resposta em < 100 ms")

ocioso = texto("ocioso.txt")
rss = re.search(r"memória residente: (\d+) kB", ocioso).group(1)
cpu = re.search(r"CPU: (\d+) ms", ocioso).group(1)
trocas = re.search(r"trocas de contexto \(todas as threads\): (\d+)", ocioso).group(1)
anonima = re.search(r"memória anônima[^:]*: (\d+) kB", ocioso).group(1)
linha("serviço ocioso conectado: memória residente", f"{rss} kB", "< 6 MB")
linha("serviço ocioso conectado: memória anônima (sem o código das bibliotecas)", f"{anonima} kB")
linha("serviço ocioso conectado: bibliotecas compartilhadas mapeadas",
      re.search(r"bibliotecas compartilhadas mapeadas: (\d+)", ocioso).group(1), "sem o GTK")

despertar = re.search(r"\((\d+) despertares\): mínimo [\d.]+ ms, mediana ([\d.]+ ms), máximo ([\d.]+ ms)",
                      texto("despertar.txt"))
linha("do sinal de despertar do logind à nova sessão no servidor (mediana, máximo)",
      f"{despertar.group(2)}, {despertar.group(3)}" if despertar else "não medido (só como root)",
      "antes do keep-alive (30 a 60 s)")

comparar = texto("comparar.txt")
for rotulo, chave in (("comparar: tempo de parede e memória residente máxima por par", "comparar, um par"),
                      ("comparar: só o início do processo (sem arquivos)", "início do processo")):
    m = re.search(re.escape(chave) + r"[^:]*: ([\d.]+ ms) \(mediana de \d+\), memória residente máxima (\d+) kB",
                  comparar)
    linha(rotulo, f"{m.group(1)}, {m.group(2)} kB")
linha("comparar: bibliotecas compartilhadas carregadas ao iniciar",
      re.search(r"carregadas ao iniciar: (\d+)", comparar).group(1), "sem o GTK")
linha("serviço ocioso conectado: CPU e trocas de contexto em 61 s", f"{cpu} ms, {trocas} trocas",
      "só os pings de 30 s")

for rotulo, caminho in (("Linux (vestrio)", linux), ("Windows (Vestrio.exe)", windows)):
    linha(f"tamanho do executável {rotulo}", f"{os.path.getsize(caminho) / 1e6:.1f} MB")

linha(f"pacote Debian ({os.path.basename(pacote)})", f"{os.path.getsize(pacote) / 1e6:.2f} MB")
linha("pacote Debian: montagem a partir do executável pronto", f"{int(texto('montagem.txt')) / 1000:.1f} s",
      "segundos")
exposicao = re.search(r"exposure level for \S+: ([\d.]+) (\w+)", texto("unidade.txt"))
linha("unidade systemd do pacote: exposição (systemd-analyze security)",
      f"{exposicao.group(1)} {exposicao.group(2)}", "≤ 4.0 (OK)")
linha(f"tamanho do pacote {os.path.basename(msi)} (assinado)", f"{os.path.getsize(msi) / 1e6:.1f} MB")
instalacao = texto("msi.txt")
linha("MSI no Wine: instalação silenciosa (com o serviço iniciado)",
      re.search(r"instalação: ([\d.]+ s)", instalacao).group(1))
linha("MSI no Wine: remoção silenciosa com LIMPAR=1", re.search(r"remoção: ([\d.]+ s)", instalacao).group(1))

imagem_pura = texto("imagem_pura.txt")
inicio_wine = re.search(r"início do Wine: ([\d.]+ s)", imagem_pura).group(1)
linha("diagnosticar no Wine com um driver que recusa a imagem pura: relatório, sem dedo",
      re.search(r"diagnóstico: ([\d.]+ s)", imagem_pura).group(1),
      f"< 1 s além do início do Wine ({inicio_wine})")

largura = [max(len(l[i]) for l in linhas) for i in range(3)]
print(f"{'figura':<{largura[0]}}  {'valor':<{largura[1]}}  meta")
for f, v, m in linhas:
    print(f"{f:<{largura[0]}}  {v:<{largura[1]}}  {m}")
FIM
