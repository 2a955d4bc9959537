#!/usr/bin/env bash
# Builds the Debian package of the station from a built executable and its modules (desktop, readers),
# with dpkg's own tools: the files in a staging tree owned by root, the control file with the library
# dependencies that dpkg-shlibdeps reads from the executable and the modules, and dpkg-deb. The modules go
# to /usr/lib/vestrio, where the executable looks for them (../lib/vestrio from /usr/bin). Maintainer scripts get the unit's name and the data folder from the
# unit file itself, which ESCREVER_UNIDADE writes with the code that servico-instalar uses.
# Usage: montar.sh PACOTE.deb EXECUTAVEL MODULO_TELA MODULO_FPRINT ESCREVER_UNIDADE FONTES ICONE.svg
#                  ICONE48.png ICONE256.png VERSAO MANTENEDOR STRIP
set -euo pipefail

pacote=$1 executavel=$2 modulo_tela=$3 modulo_fprint=$4 escrever_unidade=$5 fontes=$6 svg=$7 png48=$8
png256=$9 versao=${10} mantenedor=${11} strip=${12}

trabalho="$(dirname "$pacote")/montagem"
raiz="$trabalho/raiz"
rm -rf "$trabalho" "$pacote"
mkdir -p "$raiz/DEBIAN" "$trabalho/unidade"

unidade="$("$escrever_unidade" /usr/bin/vestrio "$trabalho/unidade")"
nome_unidade="$(basename "$unidade")"
pasta_dados="/var/lib/$(sed -n 's/^StateDirectory=//p' "$unidade")"
[ "$pasta_dados" != /var/lib/ ] || { echo "montar.sh: a unidade não tem StateDirectory" >&2; exit 1; }

# The names and values that the package's texts take from the build.
preencher() {
    sed -e "s|@VERSAO@|$versao|g" -e "s|@MANTENEDOR@|$mantenedor|g" -e "s|@UNIDADE@|$nome_unidade|g" \
        -e "s|@SERVICO@|${nome_unidade%.service}|g" -e "s|@PASTA_DADOS@|$pasta_dados|g" "$1"
}

install -D -m 0755 "$executavel" "$raiz/usr/bin/vestrio"
install -D -m 0644 "$modulo_tela" "$raiz/usr/lib/vestrio/vestrio-tela.so"
install -D -m 0644 "$modulo_fprint" "$raiz/usr/lib/vestrio/vestrio-fprint.so"
for binario in "$raiz/usr/bin/vestrio" "$raiz/usr/lib/vestrio/vestrio-tela.so" "$raiz/usr/lib/vestrio/vestrio-fprint.so"; do
    "$strip" --strip-unneeded --remove-section=.comment --remove-section=.note "$binario"
done
install -D -m 0644 "$unidade" "$raiz/lib/systemd/system/$nome_unidade"
install -D -m 0644 "$fontes/vestrio-bandeja.desktop" "$raiz/etc/xdg/autostart/vestrio-bandeja.desktop"
install -D -m 0644 "$fontes/vestrio.desktop" "$raiz/usr/share/applications/vestrio.desktop"
icones="$raiz/usr/share/icons/hicolor"
install -D -m 0644 "$svg" "$icones/scalable/apps/vestrio.svg"
install -D -m 0644 "$png48" "$icones/48x48/apps/vestrio.png"
install -D -m 0644 "$png256" "$icones/256x256/apps/vestrio.png"
doc="$raiz/usr/share/doc/vestrio"
install -D -m 0644 "$fontes/copyright" "$doc/copyright"
mkdir -p "$raiz/usr/share/man/man1"
preencher "$fontes/changelog" | gzip -9n >"$doc/changelog.gz"
preencher "$fontes/vestrio.1" | gzip -9n >"$doc/../../man/man1/vestrio.1.gz"
chmod 0644 "$doc/changelog.gz" "$raiz/usr/share/man/man1/vestrio.1.gz"
install -D -m 0644 "$fontes/lintian-overrides" "$raiz/usr/share/lintian/overrides/vestrio"

for script in postinst prerm postrm; do
    preencher "$fontes/$script" >"$raiz/DEBIAN/$script"
    chmod 0755 "$raiz/DEBIAN/$script"
done
echo /etc/xdg/autostart/vestrio-bandeja.desktop >"$raiz/DEBIAN/conffiles"

# dpkg-shlibdeps reads the package's libraries as dpkg knows them; it wants a debian/control beside it.
mkdir -p "$trabalho/debian"
: >"$trabalho/debian/control"
dependencias="$(cd "$trabalho" && dpkg-shlibdeps -O raiz/usr/bin/vestrio raiz/usr/lib/vestrio/vestrio-tela.so \
    raiz/usr/lib/vestrio/vestrio-fprint.so |
    sed -n 's/^shlibs:Depends=//p')"
[ -n "$dependencias" ] || { echo "montar.sh: dpkg-shlibdeps não achou as dependências" >&2; exit 1; }

tamanho="$(du -sk --apparent-size --exclude=DEBIAN "$raiz" | cut -f1)"
cat >"$raiz/DEBIAN/control" <<CONTROLE
Package: vestrio
Version: $versao
Architecture: $(dpkg --print-architecture)
Maintainer: $mantenedor
Installed-Size: $tamanho
Depends: $dependencias
Recommends: xdg-utils
Section: utils
Priority: optional
Description: conector biométrico do Tavrino Didora
 O Vestrio liga os leitores de digital USB deste computador ao servidor
 biométrico do Tavrino Didora. O serviço ${nome_unidade%.service} atende aos
 pedidos de captura do servidor; a bandeja, iniciada com a sessão de cada
 usuário, mostra o estado do leitor e abre o painel no navegador.
CONTROLE
(cd "$raiz" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum) \
    >"$raiz/DEBIAN/md5sums"
chmod 0644 "$raiz/DEBIAN/control" "$raiz/DEBIAN/md5sums" "$raiz/DEBIAN/conffiles"

dpkg-deb --root-owner-group -Zxz --build "$raiz" "$pacote" >/dev/null
