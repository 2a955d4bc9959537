// The browser panel in a real browser: Debian's Chromium, headless, driven by playwright-core. The panel
// is served by the test program given as the first argument (the real handler with scripted providers);
// this script tells it which state to report through its standard input. A screenshot of the page is
// written to the folder given as the second argument when a check fails.
//   node painel.js <painel_roteirizado> <pasta-de-saida>
"use strict";

const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");
const readline = require("node:readline");
const { spawn } = require("node:child_process");

const PULAR = 77;
const CHROMIUM = process.env.VESTRIO_CHROMIUM || "/usr/bin/chromium";

function pular(motivo) {
  console.log("PULADO: " + motivo);
  process.exit(PULAR);
}

let chromium;
try {
  ({ chromium } = require("playwright-core"));
} catch (_) {
  pular("playwright-core não instalado: rode npm ci --prefix tests/navegador");
}
if (!fs.existsSync(CHROMIUM)) pular(CHROMIUM + " não encontrado: instale o pacote chromium");

const [programa, pastaSaida] = process.argv.slice(2);

// The test program: one command a line on its input, one answer line ("ok" or the address) on its output.
function iniciarPainel() {
  const filho = spawn(programa, [], { stdio: ["pipe", "pipe", "inherit"] });
  const linhas = readline.createInterface({ input: filho.stdout });
  const fila = [];
  const esperando = [];
  linhas.on("line", (l) => (esperando.length ? esperando.shift()(l) : fila.push(l)));
  const proxima = () =>
    new Promise((resolver) => (fila.length ? resolver(fila.shift()) : esperando.push(resolver)));
  return {
    filho,
    async comando(texto) {
      filho.stdin.write(texto + "\n");
      const resposta = await proxima();
      assert.equal(resposta, "ok", "resposta ao comando " + texto);
    },
    proxima,
  };
}

const texto = (pagina, seletor) => pagina.locator(seletor).innerText();

async function checarEstado(pagina, painel, nome, titulo, cor, detalhe) {
  await painel.comando("estado " + nome);
  await pagina.reload();
  await pagina.locator("#titulo", { hasText: titulo }).waitFor();
  assert.equal(await texto(pagina, "#titulo"), titulo, nome);
  assert.equal(await pagina.locator("#ponto").getAttribute("class"), "ponto " + cor, nome);
  assert.equal(await pagina.locator("#detalhe").textContent(), detalhe, nome);
}

async function principal(pagina, painel, violacoes) {
  const marcacao = '<img src=x onerror="window.invadido=1">';

  await checarEstado(pagina, painel, "online", "Online: pronto para ler digitais", "verde",
    "1 leitura(s) desde que o conector iniciou");
  assert.equal(await pagina.locator("#vinculo").isVisible(), false);
  await checarEstado(pagina, painel, "online_sem_leituras", "Online: pronto para ler digitais", "verde",
    "Aguardando a primeira leitura");
  await checarEstado(pagina, painel, "online_leitura_falhou", "Online: pronto para ler digitais", "amarelo",
    "A última leitura falhou: sem dedo");
  await checarEstado(pagina, painel, "conectando", "Conectando ao Tavrino...", "amarelo", "abrindo conexão");
  await checarEstado(pagina, painel, "desconhecida", "situacao_nova", "vermelho", "");

  for (const [nome, codigo] of [["aguardando", "123 456"], ["aguardando_curto", "123 4"]]) {
    await checarEstado(pagina, painel, nome, "Falta vincular este computador", "amarelo", "");
    assert.equal(await pagina.locator("#vinculo").isVisible(), true, nome);
    assert.equal(await texto(pagina, "#codigo"), codigo, nome);
    assert.equal(await texto(pagina, "#vinculo h2"), "Código de vinculação");
  }
  await checarEstado(pagina, painel, "aguardando_sem_codigo", "Falta vincular este computador", "amarelo", "");
  assert.equal(await pagina.locator("#vinculo").isVisible(), false, "cartão sem código");

  await checarEstado(pagina, painel, "erro", "Parado", "vermelho", "falhou: " + marcacao);
  await checarEstado(pagina, painel, "servico_parado", "O serviço do conector está parado", "vermelho",
    "serviço fora do ar");

  // Diagnostics, filled at load: badge, name, detail and the solution only for a failure.
  await pagina.locator("#diagnostico li").nth(2).waitFor();
  const itens = await pagina.locator("#diagnostico li").evaluateAll((lis) =>
    lis.map((li) => [...li.children].map((filho) => filho.className + ": " + filho.textContent)));
  assert.deepEqual(itens, [
    ["selo verde: OK", "nome: Serviço do conector " + marcacao, "texto: em execução"],
    ["selo amarelo: ATENÇÃO", "nome: Leitor USB", "texto: leitor sem driver WBF"],
    ["selo vermelho: FALHA", "nome: Imagem pura", "texto: acesso negado",
      "texto solucao: Como resolver: rode como administrador"],
  ]);

  // Under the state: when the last reading was (by the time elapsed, a clock behind the service's
  // included), its grade, the reader and the server.
  const quandos = [
    [0, "agora"],
    [-600, "agora"],
    [30, /^há 3\d s$/],
    [180, "há 3 min"],
    [59 * 60 + 30, "há 59 min"],
    [2 * 3600 + 60, "há 2 h"],
    [86400 + 60, "há 1 dia"],
    [3 * 86400 + 60, "há 3 dias"],
  ];
  for (const [segundos, quando] of quandos) {
    await painel.comando("leitura_ha " + segundos);
    await pagina.reload();
    await pagina.locator("#resumo li").first().waitFor();
    const [leitura, ...resto] = await pagina.locator("#resumo li").allTextContents();
    const [, tempo, qualidade] = leitura.match(/^Última leitura: (.*), (qualidade .*)$/) || [];
    if (quando instanceof RegExp) assert.match(tempo, quando, String(segundos));
    else assert.equal(tempo, quando, String(segundos));
    assert.equal(qualidade, "qualidade 78 (regular), 41 minúcias", String(segundos));
    assert.deepEqual(resto, ["Leitor: Futronic FS88, série 12", "Servidor: wss://servidor.exemplo/biometria/agente"]);
  }
  await checarEstado(pagina, painel, "online", "Online: pronto para ler digitais", "verde",
    "1 leitura(s) desde que o conector iniciou");
  assert.equal(await pagina.locator("#resumo").isVisible(), false, "sem hora, leitor nem servidor");

  // Waiting for the code is the normal way in: the pairing check is a warning there, never a failure.
  await painel.comando("estado aguardando");
  await painel.comando("diagnostico_vinculo");
  await pagina.reload();
  await pagina.locator("#diagnostico li.verificacao").first().waitFor();
  assert.deepEqual(await pagina.locator("#diagnostico li").evaluateAll((lis) =>
    lis.map((li) => [...li.children].map((filho) => filho.className + ": " + filho.textContent))), [
    ["selo amarelo: ATENÇÃO", "nome: Vínculo com o Tavrino", "texto: aguardando vínculo, código 123 456"],
  ]);

  // Diagnostics that cannot run: the message from the reply, and the button works again.
  await painel.comando("diagnostico_falha");
  await pagina.click("#verificar");
  await pagina.locator("#diagnostico li", { hasText: "Não foi possível verificar" }).waitFor();
  assert.equal(await texto(pagina, "#diagnostico"), "Não foi possível verificar: serviço não respondeu");
  assert.equal(await pagina.locator("#verificar").isEnabled(), true);

  // Test read: a good one, then one the service cannot run.
  await pagina.click("#testar");
  await pagina.locator("#resultado", { hasText: "Leitura boa" }).waitFor();
  assert.equal(await texto(pagina, "#resultado"), "Leitura boa: 41 minúcias");
  assert.equal(await pagina.locator("#resultado").getAttribute("class"), "resultado verde");
  await painel.comando("leitura_falha");
  await pagina.click("#testar");
  await pagina.locator("#resultado", { hasText: "Não foi possível" }).waitFor();
  assert.equal(await texto(pagina, "#resultado"), "Não foi possível testar: leitor ocupado " + marcacao);
  assert.equal(await pagina.locator("#resultado").getAttribute("class"), "resultado vermelho");
  assert.equal(await pagina.locator("#testar").isEnabled(), true);

  // Support bundle: the service's zip downloaded under its name, then one the service cannot make.
  const [baixado] = await Promise.all([pagina.waitForEvent("download"), pagina.click("#baixar-pacote")]);
  assert.equal(baixado.suggestedFilename(), "vestrio-suporte.zip");
  const zip = fs.readFileSync(await baixado.path());
  assert.equal(zip.subarray(0, 4).toString("latin1"), "PK\x03\x04");
  assert.notEqual(zip.indexOf("Tudo certo\n"), -1);
  await pagina.locator("#resultado-pacote", { hasText: "Pacote baixado" }).waitFor();
  assert.equal(await texto(pagina, "#resultado-pacote"),
    "Pacote baixado (vestrio-suporte.zip, na pasta de downloads): envie este arquivo ao suporte.");
  assert.equal(await pagina.locator("#resultado-pacote").getAttribute("class"), "resultado verde");
  await painel.comando("pacote_falha");
  await pagina.click("#baixar-pacote");
  await pagina.locator("#resultado-pacote", { hasText: "Não foi possível" }).waitFor();
  assert.equal(await texto(pagina, "#resultado-pacote"),
    "Não foi possível montar o pacote: serviço não respondeu " + marcacao);
  assert.equal(await pagina.locator("#resultado-pacote").getAttribute("class"), "resultado vermelho");
  assert.equal(await pagina.locator("#baixar-pacote").isEnabled(), true);

  // No value from the service became markup.
  assert.equal(await pagina.locator("img").count(), 0, "elementos img criados a partir de valores");
  assert.equal(await pagina.evaluate(() => window.invadido), undefined);

  // Page furniture: version in the footer, inline logo, fixed texts.
  assert.match(await texto(pagina, ".rodape"), /Vestrio · versão 1\.1\.0\+d9120fc$/);
  assert.equal(await pagina.locator("header a[aria-label='Abrir o site do Tavrino Didora'] svg").count(), 1);
  assert.equal(await pagina.title(), "Vestrio — Tavrino Didora");

  // The tray that served the page goes away: the next poll shows the disconnected state.
  await painel.comando("parar");
  await pagina.locator("#titulo", { hasText: "Janela desconectada do conector" }).waitFor({ timeout: 15000 });
  assert.equal(await texto(pagina, "#detalhe"), "Feche esta aba e abra de novo pelo ícone perto do relógio.");
  assert.equal(await pagina.locator("#ponto").getAttribute("class"), "ponto vermelho");

  assert.deepEqual(violacoes, [], "violações da política de conteúdo");
}

(async () => {
  const painel = iniciarPainel();
  const endereco = await painel.proxima();
  const navegador = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--no-sandbox"] });
  const pagina = await navegador.newPage({ acceptDownloads: true });
  const violacoes = [];
  pagina.on("console", (m) => {
    if (/Content Security Policy/i.test(m.text())) violacoes.push(m.text());
  });
  await pagina.addInitScript(() =>
    document.addEventListener("securitypolicyviolation", (e) => console.log("Content Security Policy: " + e.violatedDirective)));
  let codigo = 0;
  try {
    await pagina.goto(endereco);
    await principal(pagina, painel, violacoes);
    console.log("painel no navegador: tudo certo");
  } catch (erro) {
    codigo = 1;
    const imagem = path.join(pastaSaida, "painel-falha.png");
    await pagina.screenshot({ path: imagem, fullPage: true }).catch(() => {});
    console.error(erro);
    console.error("captura da tela: " + imagem);
  } finally {
    await navegador.close();
  }
  // The program ends by itself when its input closes (and a sanitizer build reports what it found).
  const fim = new Promise((resolver) => painel.filho.once("exit", (c, sinal) => resolver(sinal || c)));
  painel.filho.stdin.end();
  const saida = await Promise.race([fim, new Promise((r) => setTimeout(() => r("sem resposta"), 30000))]);
  if (saida !== 0) {
    console.error("o programa do painel terminou com: " + saida);
    painel.filho.kill("SIGKILL");
    codigo = 1;
  }
  process.exit(codigo);
})();
