#!/usr/bin/env bash
# Runs the Windows TLS test under Wine against two Node.js test servers over TLS 1.2 on loopback: one
# with a certificate for "localhost" from a test authority that the test trusts, one from an authority
# it does not know. Certificates are made here, for this run only.
# Usage: tls_windows.sh TEST.exe SERVIDOR.js   (WINEPREFIX prepared by scripts/wine-ambiente.sh; as root,
# for the private mount namespace)
set -euo pipefail
[ "$(id -u)" -eq 0 ] || { echo "tls_windows.sh precisa rodar como root (unshare --mount)" >&2; exit 1; }
teste="$1"
servidor="$2"
pasta=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; pkill -P $$ sleep 2>/dev/null || true; rm -rf "$pasta"' EXIT

autoridade() {  # nome
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$pasta/$1.key" -out "$pasta/$1.pem" -days 1 \
    -subj "/CN=AC de teste $1" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
}
servidor_de() {  # autoridade nome
  openssl req -newkey rsa:2048 -nodes -keyout "$pasta/$2.key" -out "$pasta/$2.csr" -subj "/CN=localhost" 2>/dev/null
  printf 'subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' >"$pasta/$2.ext"
  openssl x509 -req -in "$pasta/$2.csr" -CA "$pasta/$1.pem" -CAkey "$pasta/$1.key" -CAcreateserial \
    -out "$pasta/$2.pem" -days 1 -extfile "$pasta/$2.ext" 2>/dev/null
  cat "$pasta/$1.pem" >>"$pasta/$2.pem"  # the whole chain, as servers usually send it
}
subir() {  # nome: starts a server; its URL is read later with url_de
  # stdin stays open (the server ends when its command input closes)
  sleep 600 | node "$servidor" --porta 0 --pasta "$pasta/capturas" --parear-apos 0 \
    --tls-certificado "$pasta/$1.pem" --tls-chave "$pasta/$1.key" >"$pasta/$1.saida" &
  pids+=($!)
}
url_de() {  # nome
  for _ in $(seq 100); do grep -q '"ouvindo"' "$pasta/$1.saida" && break; sleep 0.1; done
  grep -o '"url":"[^"]*"' "$pasta/$1.saida" | cut -d'"' -f4
}

autoridade confiavel
autoridade estranha
servidor_de confiavel bom
servidor_de estranha desconhecido
subir bom
subir desconhecido
VESTRIO_WSS_BOM=$(url_de bom)
VESTRIO_WSS_DESCONHECIDA=$(url_de desconhecido)
export VESTRIO_WSS_BOM VESTRIO_WSS_DESCONHECIDA
# Wine takes its trusted roots from the host's bundle: in a private mount namespace of this run only, that
# bundle is the test authority alone.
export TESTE="$teste" AC="$pasta/confiavel.pem"
timeout 240 unshare --mount --propagation private bash -c \
  'mount --bind "$AC" /etc/ssl/certs/ca-certificates.crt && exec wine "$TESTE"'

