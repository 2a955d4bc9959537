#!/usr/bin/env node
// Test and demo biometric server for the Vestrio agent, on the `ws` package.
//
//   node servidor.js [--porta 8080] [--host 127.0.0.1] [--caminho /agente] [--pasta capturas]
//                    [--token TOKEN]... [--parear-apos MS] [--tls-certificado PEM --tls-chave PEM]
//
// Every event goes to standard output as one JSON line ({"evento": ...}); commands come on standard
// input, one per line:
//   capturar ID [MINIMA]  sends a capture request to the agent session; with MINIMA, its "qualidade_minima"
//                         (a JSON number when MINIMA reads as one, else the text as it is)
//   bruto TEXTO           sends TEXTO as it is (one text message) to the agent session
//   grande N              sends a capture request of exactly N bytes to the agent session
//   fechar STATUS [MOTIVO] closes the agent session, or the pairing connection when there is no session
//   surdo                 stops reading the agent session's socket (no more pongs), leaving it open
//   codigo                sends a new pairing code to the pairing connection
//   parear CODIGO         the operator typed CODIGO: the station gets its token
//   sair                  ends the server
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const https = require('node:https');
const path = require('node:path');
const readline = require('node:readline');
const { WebSocketServer } = require('ws');

function lerOpcoes(argv) {
  const o = {
    porta: 8080, host: '127.0.0.1', caminho: '/agente', pasta: 'capturas', tokens: [], parearApos: -1,
    certificado: '', chave: '',
  };
  for (let i = 0; i < argv.length; i++) {
    const valor = () => {
      if (i + 1 >= argv.length) throw new Error(`falta o valor de ${argv[i]}`);
      return argv[++i];
    };
    switch (argv[i]) {
      case '--porta': o.porta = Number(valor()); break;
      case '--host': o.host = valor(); break;
      case '--caminho': o.caminho = valor(); break;
      case '--pasta': o.pasta = valor(); break;
      case '--token': o.tokens.push(valor()); break;
      case '--parear-apos': o.parearApos = Number(valor()); break;
      case '--tls-certificado': o.certificado = valor(); break;
      case '--tls-chave': o.chave = valor(); break;
      default: throw new Error(`opção desconhecida: ${argv[i]}`);
    }
  }
  return o;
}

const opcoes = lerOpcoes(process.argv.slice(2));
const tokens = new Set(opcoes.tokens);
const sessoes = new Map();       // token -> agent session socket
const vinculos = new Map();      // pairing code -> pairing socket
let ultimaSessao = null;
let ultimoVinculo = null;

function evento(nome, dados = {}) {
  process.stdout.write(JSON.stringify({ evento: nome, ...dados }) + '\n');
}

function enviar(ws, mensagem) {
  ws.send(JSON.stringify(mensagem));
}

function novoCodigo(ws) {
  if (ws.codigo) vinculos.delete(ws.codigo);
  let codigo;
  do codigo = String(crypto.randomInt(0, 1000000)).padStart(6, '0'); while (vinculos.has(codigo));
  ws.codigo = codigo;
  vinculos.set(codigo, ws);
  enviar(ws, { tipo: 'codigo', codigo });
  evento('codigo', { codigo, nome_pc: ws.nomePC, ip_local: ws.ipLocal });
  if (opcoes.parearApos >= 0) setTimeout(() => parear(codigo), opcoes.parearApos);
}

function parear(codigo) {
  const ws = vinculos.get(codigo);
  if (!ws) return evento('erro', { mensagem: `código ${codigo} não está aguardando vínculo` });
  vinculos.delete(codigo);
  const token = crypto.randomBytes(24).toString('base64url');
  tokens.add(token);
  enviar(ws, { tipo: 'pareado', token });
  evento('pareado', { codigo, token, nome_pc: ws.nomePC });
}

// A PNG in base64 saved under the request's name; only safe names become file names.
function salvarCaptura(m) {
  const png = Buffer.from(m.imagem_png || '', 'base64');
  const assinatura = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!png.subarray(0, 8).equals(assinatura)) return evento('erro', { mensagem: 'captura sem PNG', pedido_id: m.pedido_id });
  const nome = /^[A-Za-z0-9_.-]{1,64}$/.test(m.pedido_id || '') ? m.pedido_id : crypto.randomUUID();
  fs.mkdirSync(opcoes.pasta, { recursive: true });
  const arquivo = path.resolve(opcoes.pasta, `${nome}.png`);
  fs.writeFileSync(arquivo, png);
  // The grade, minutiae and reader come only when the request asked for a minimum grade; "chaves" is the
  // message's keys in the order they came.
  evento('captura', {
    pedido_id: m.pedido_id, dpi: m.dpi, bytes: png.length, arquivo,
    qualidade: m.qualidade, minucias: m.minucias, leitor: m.leitor, chaves: Object.keys(m),
  });
}

function aoConectar(ws, pedido) {
  ws.remoto = pedido.socket.remoteAddress;
  ws.soquete = pedido.socket;
  ws.once('message', (dados) => {
    let m;
    try { m = JSON.parse(dados.toString('utf8')); } catch { return ws.close(1007, 'JSON inválido'); }
    if (m.tipo === 'ola') return iniciarSessao(ws, m.token || '');
    if (m.tipo === 'parear') return iniciarVinculo(ws, m);
    ws.close(1008, 'primeira mensagem inesperada');
  });
  ws.on('close', (status, motivo) => {
    evento('fechada', { papel: ws.papel || 'nenhum', status, motivo: motivo.toString('utf8') });
    if (ws.papel === 'sessao' && sessoes.get(ws.token) === ws) sessoes.delete(ws.token);
    if (ws.codigo) vinculos.delete(ws.codigo);
    if (ultimaSessao === ws) ultimaSessao = null;
    if (ultimoVinculo === ws) ultimoVinculo = null;
  });
}

function iniciarSessao(ws, token) {
  if (!tokens.has(token)) {
    evento('token_recusado', {});
    return ws.close(4401, 'token desconhecido');
  }
  const anterior = sessoes.get(token);
  if (anterior) anterior.close(4409, 'outra instância assumiu o posto');
  ws.papel = 'sessao';
  ws.token = token;
  sessoes.set(token, ws);
  ultimaSessao = ws;
  evento('sessao', { remoto: ws.remoto });
  ws.on('message', (dados) => {
    let m;
    try { m = JSON.parse(dados.toString('utf8')); } catch { return evento('erro', { mensagem: 'JSON inválido do agente' }); }
    if (m.tipo === 'captura') return salvarCaptura(m);
    if (m.tipo === 'erro') return evento('erro_captura', { pedido_id: m.pedido_id, codigo: m.codigo });
    evento('ignorada', { tipo: m.tipo });
  });
}

function iniciarVinculo(ws, m) {
  ws.papel = 'vinculo';
  ws.nomePC = m.nome_pc || '';
  ws.ipLocal = m.ip_local || '';
  ultimoVinculo = ws;
  novoCodigo(ws);
}

// A capture request; a minimum grade that reads as a number goes as one, anything else as text, so that
// tests can send what a careless server would.
function pedidoDeCaptura(id, minima) {
  const m = { tipo: 'capturar', pedido_id: id || crypto.randomUUID() };
  if (minima !== undefined) m.qualidade_minima = minima.trim() !== '' && Number.isFinite(Number(minima)) ? Number(minima) : minima;
  return m;
}

function comando(linha) {
  const [nome, ...args] = linha.trim().split(/\s+/);
  switch (nome) {
    case '': return;
    case 'capturar':
      if (!ultimaSessao) return evento('erro', { mensagem: 'nenhuma sessão de agente' });
      return enviar(ultimaSessao, pedidoDeCaptura(args[0], args[1]));
    case 'bruto':
    case 'grande': {
      if (!ultimaSessao) return evento('erro', { mensagem: 'nenhuma sessão de agente' });
      if (nome === 'bruto') return ultimaSessao.send(linha.trim().slice(nome.length).trim());
      const inicio = '{"tipo":"capturar","pedido_id":"';
      const tamanho = Number(args[0]);
      if (!(tamanho >= inicio.length + 2)) return evento('erro', { mensagem: `tamanho inválido: ${args[0]}` });
      return ultimaSessao.send(inicio + 'x'.repeat(tamanho - inicio.length - 2) + '"}');
    }
    case 'fechar': {
      const alvo = ultimaSessao || ultimoVinculo;
      if (!alvo) return evento('erro', { mensagem: 'nenhuma conexão' });
      return alvo.close(Number(args[0]), args.slice(1).join(' '));
    }
    case 'surdo':
      if (!ultimaSessao) return evento('erro', { mensagem: 'nenhuma sessão de agente' });
      ultimaSessao.soquete.pause();
      return evento('surdo', {});
    case 'codigo':
      if (!ultimoVinculo) return evento('erro', { mensagem: 'nenhuma conexão de vínculo' });
      return novoCodigo(ultimoVinculo);
    case 'parear': return parear(args[0] || '');
    case 'sair': process.exit(0);
    default: evento('erro', { mensagem: `comando desconhecido: ${nome}` });
  }
}

function responderHTTP(_, resposta) {
  resposta.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8' });
  resposta.end('servidor de biometria de teste: conecte por WebSocket\n');
}
const tls = Boolean(opcoes.certificado);
const servidorHTTP = tls
  ? https.createServer({ cert: fs.readFileSync(opcoes.certificado), key: fs.readFileSync(opcoes.chave) }, responderHTTP)
  : http.createServer(responderHTTP);
const wss = new WebSocketServer({ noServer: true, perMessageDeflate: false, maxPayload: 16 << 20 });
servidorHTTP.on('upgrade', (pedido, soquete, inicio) => {
  if (new URL(pedido.url, 'http://x').pathname !== opcoes.caminho) {
    soquete.end('HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
    return;
  }
  wss.handleUpgrade(pedido, soquete, inicio, (ws) => aoConectar(ws, pedido));
});
servidorHTTP.listen(opcoes.porta, opcoes.host, () => {
  const porta = servidorHTTP.address().port;
  evento('ouvindo', { host: opcoes.host, porta, caminho: opcoes.caminho, url: `${tls ? 'wss' : 'ws'}://localhost:${porta}${opcoes.caminho}` });
});
readline.createInterface({ input: process.stdin }).on('line', comando).on('close', () => process.exit(0));
