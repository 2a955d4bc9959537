"use strict";
// The panel's behaviour: polls the connector's state, shows the pairing code, runs the test read and
// the diagnostics, and downloads the support bundle. Every value from the service goes into the page as text (textContent), never as
// markup.

const INTERVALO_ESTADO_MS = 3000;
// The service's zero date-time: no reading yet.
const SEM_DATA = "0001-01-01T00:00:00Z";

const situacoes = {
  online: ["Online: pronto para ler digitais", "verde"],
  conectando: ["Conectando ao Tavrino...", "amarelo"],
  iniciando: ["Iniciando...", "amarelo"],
  aguardando_vinculo: ["Falta vincular este computador", "amarelo"],
  sem_configuracao: ["Parado", "vermelho"],
  erro: ["Parado", "vermelho"],
  servico_parado: ["O serviço do conector está parado", "vermelho"],
};

const el = (id) => document.getElementById(id);

// Asks the panel's server; a reply that is not a success becomes an error with the body's "erro".
async function pedir(rota, metodo) {
  const resposta = await fetch("api/" + rota, {
    method: metodo,
    headers: { "X-Conector": "1" },
    cache: "no-store",
  });
  if (!resposta.ok) {
    const corpo = await lerJSON(resposta);
    throw new Error(corpo.erro || "Erro " + resposta.status);
  }
  return resposta;
}

// The body as JSON; an unreadable body counts as an empty object.
async function lerJSON(resposta) {
  try {
    return (await resposta.json()) || {};
  } catch (_) {
    return {};
  }
}

async function chamar(rota, metodo) {
  return lerJSON(await pedir(rota, metodo));
}

function pintarEstado(titulo, cor, detalhe) {
  el("ponto").className = "ponto " + cor;
  el("titulo").textContent = titulo;
  el("detalhe").textContent = detalhe;
}

function detalheOnline(e) {
  if (e.ultimo_erro_leitura) {
    return ["amarelo", "A última leitura falhou: " + e.ultimo_erro_leitura];
  }
  const leituras = e.leituras || 0;
  if (leituras === 0) return ["verde", "Aguardando a primeira leitura"];
  return ["verde", leituras + " leitura(s) desde que o conector iniciou"];
}

// How long ago an instant was, as the panel says it: "agora" under 10 seconds (and for an instant ahead
// of this computer's clock), then seconds, minutes, hours and days, whole units rounded down.
function tempoDecorrido(instante, agora) {
  const segundos = Math.floor((agora - instante) / 1000);
  if (segundos < 10) return "agora";
  if (segundos < 60) return "há " + segundos + " s";
  const minutos = Math.floor(segundos / 60);
  if (minutos < 60) return "há " + minutos + " min";
  const horas = Math.floor(minutos / 60);
  if (horas < 24) return "há " + horas + " h";
  const dias = Math.floor(horas / 24);
  return dias === 1 ? "há 1 dia" : "há " + dias + " dias";
}

// The lines under the state: the last reading (when, and its grade once measured), the reader and the
// server. A service that is not answering has none.
function linhasDoResumo(e) {
  const linhas = [];
  const ultima = e.ultima_leitura === SEM_DATA ? NaN : Date.parse(e.ultima_leitura || "");
  if (!Number.isNaN(ultima)) {
    let leitura = "Última leitura: " + tempoDecorrido(ultima, Date.now());
    if (Number.isInteger(e.qualidade)) {
      const classificacao = e.classificacao ? " (" + e.classificacao + ")" : "";
      leitura += ", qualidade " + e.qualidade + classificacao + ", " + (e.minucias || 0) + " minúcias";
    }
    linhas.push(leitura);
  }
  if (e.leitor) linhas.push("Leitor: " + e.leitor);
  if (e.servidor) linhas.push("Servidor: " + e.servidor);
  return linhas;
}

function mostrarResumo(linhas) {
  const resumo = el("resumo");
  resumo.replaceChildren(
    ...linhas.map((texto) => {
      const li = document.createElement("li");
      li.textContent = texto;
      return li;
    }),
  );
  resumo.hidden = linhas.length === 0;
}

function mostrarEstado(e) {
  const situacao = e.situacao || "";
  let [titulo, cor] = situacoes[situacao] || [situacao, "vermelho"];
  let detalhe = e.detalhe || "";
  if (situacao === "online") [cor, detalhe] = detalheOnline(e);
  pintarEstado(titulo, cor, detalhe);
  mostrarResumo(situacao === "servico_parado" ? [] : linhasDoResumo(e));

  const codigo = e.codigo || "";
  const mostrarCodigo = situacao === "aguardando_vinculo" && codigo !== "";
  el("vinculo").hidden = !mostrarCodigo;
  el("codigo").textContent = mostrarCodigo ? codigo.slice(0, 3) + " " + codigo.slice(3) : "";
}

async function atualizarEstado() {
  try {
    mostrarEstado(await chamar("estado", "GET"));
  } catch (_) {
    pintarEstado(
      "Janela desconectada do conector",
      "vermelho",
      "Feche esta aba e abra de novo pelo ícone perto do relógio."
    );
    el("vinculo").hidden = true;
    mostrarResumo([]);
  }
}

function acompanharEstado() {
  atualizarEstado().finally(() => setTimeout(acompanharEstado, INTERVALO_ESTADO_MS));
}

function linha(texto, classe) {
  const p = document.createElement(classe === "nome" ? "strong" : "p");
  p.className = classe;
  p.textContent = texto;
  return p;
}

function itemApagado(texto) {
  const li = document.createElement("li");
  li.className = "apagado";
  li.textContent = texto;
  return li;
}

function itemVerificacao(v) {
  const [rotulo, cor] = !v.OK ? ["FALHA", "vermelho"] : v.Aviso ? ["ATENÇÃO", "amarelo"] : ["OK", "verde"];
  const li = document.createElement("li");
  li.className = "verificacao";
  const selo = document.createElement("span");
  selo.className = "selo " + cor;
  selo.textContent = rotulo;
  li.append(selo, linha(v.Nome || "", "nome"), linha(v.Detalhe || "", "texto"));
  if (!v.OK && v.Solucao) li.append(linha("Como resolver: " + v.Solucao, "texto solucao"));
  return li;
}

async function verificar() {
  const botao = el("verificar");
  const lista = el("diagnostico");
  botao.disabled = true;
  lista.replaceChildren(itemApagado("Verificando o computador..."));
  try {
    const verificacoes = await chamar("diagnostico", "GET");
    lista.replaceChildren(...(Array.isArray(verificacoes) ? verificacoes : []).map(itemVerificacao));
  } catch (erro) {
    lista.replaceChildren(itemApagado("Não foi possível verificar: " + erro.message));
  } finally {
    botao.disabled = false;
  }
}

function mostrarResultado(texto, cor, id = "resultado") {
  const resultado = el(id);
  resultado.className = "resultado " + cor;
  resultado.textContent = texto;
}

async function testarLeitura() {
  const botao = el("testar");
  botao.disabled = true;
  mostrarResultado("Encoste o dedo no leitor...", "");
  try {
    const v = await chamar("testar-leitura", "POST");
    if (v.OK) {
      mostrarResultado("Leitura boa: " + (v.Detalhe || ""), "verde");
    } else {
      const solucao = v.Solucao ? " — " + v.Solucao : "";
      mostrarResultado("Leitura falhou: " + (v.Detalhe || "") + solucao, "vermelho");
    }
  } catch (erro) {
    mostrarResultado("Não foi possível testar: " + erro.message, "vermelho");
  } finally {
    botao.disabled = false;
  }
}

// The bundle comes through the page's own request (a plain link could not send X-Conector) and is
// handed to the browser as a download.
async function baixarPacote() {
  const botao = el("baixar-pacote");
  botao.disabled = true;
  mostrarResultado("Montando o pacote (leva alguns segundos)...", "", "resultado-pacote");
  try {
    const resposta = await pedir("pacote-suporte", "GET");
    const endereco = URL.createObjectURL(await resposta.blob());
    const link = document.createElement("a");
    link.href = endereco;
    link.download = "vestrio-suporte.zip";
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(endereco), 60000);
    mostrarResultado(
      "Pacote baixado (vestrio-suporte.zip, na pasta de downloads): envie este arquivo ao suporte.",
      "verde",
      "resultado-pacote",
    );
  } catch (erro) {
    mostrarResultado("Não foi possível montar o pacote: " + erro.message, "vermelho", "resultado-pacote");
  } finally {
    botao.disabled = false;
  }
}

el("testar").addEventListener("click", testarLeitura);
el("baixar-pacote").addEventListener("click", baixarPacote);
el("verificar").addEventListener("click", verificar);
acompanharEstado();
verificar();
