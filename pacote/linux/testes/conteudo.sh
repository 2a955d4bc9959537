#!/usr/bin/env bash
# The package's files, modes and control fields: every library the executable and its modules link is
# covered by a dependency (dpkg-shlibdeps read them from all three), GTK is the desktop module's alone and
# libfprint the readers' module's, the
# unit is the one the program's own code writes for /usr/bin/vestrio, and the desktop entries start the
# tray and open the panel.
# Usage: conteudo.sh PACOTE.deb VERSAO ESCREVER_UNIDADE
set -euo pipefail

pacote=$1 versao=$2 escrever_unidade=$3
raiz="$(mktemp -d)"
trap 'rm -rf "$raiz"' EXIT
falha() {
    echo "FALHA: $*" >&2
    exit 1
}
campo() { dpkg-deb -f "$pacote" "$1"; }

esperados='./etc/xdg/autostart/vestrio-bandeja.desktop -rw-r--r-- root/root
./lib/systemd/system/TavrinoDozadaVestrio.service -rw-r--r-- root/root
./usr/bin/vestrio -rwxr-xr-x root/root
./usr/lib/vestrio/vestrio-fprint.so -rw-r--r-- root/root
./usr/lib/vestrio/vestrio-tela.so -rw-r--r-- root/root
./usr/share/applications/vestrio.desktop -rw-r--r-- root/root
./usr/share/doc/vestrio/changelog.gz -rw-r--r-- root/root
./usr/share/doc/vestrio/copyright -rw-r--r-- root/root
./usr/share/icons/hicolor/256x256/apps/vestrio.png -rw-r--r-- root/root
./usr/share/icons/hicolor/48x48/apps/vestrio.png -rw-r--r-- root/root
./usr/share/icons/hicolor/scalable/apps/vestrio.svg -rw-r--r-- root/root
./usr/share/lintian/overrides/vestrio -rw-r--r-- root/root
./usr/share/man/man1/vestrio.1.gz -rw-r--r-- root/root'
achados="$(dpkg-deb -c "$pacote" | awk '$1 !~ /^d/ {print $6, $1, $2}' | sort)"
[ "$achados" = "$esperados" ] || falha "arquivos do pacote:
$(diff <(echo "$esperados") <(echo "$achados"))"

[ "$(campo Package)" = vestrio ] || falha "Package: $(campo Package)"
[ "$(campo Version)" = "$versao" ] || falha "Version: $(campo Version), esperada $versao"
[ "$(campo Architecture)" = "$(dpkg --print-architecture)" ] || falha "Architecture: $(campo Architecture)"
[[ "$(campo Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || falha "Maintainer: $(campo Maintainer)"
[ -n "$(campo Description)" ] || falha "sem Description"
[ "$(dpkg-deb -I "$pacote" conffiles)" = /etc/xdg/autostart/vestrio-bandeja.desktop ] || falha "conffiles"

# Each library the executable or its modules need belongs to a package named in Depends. dpkg knows a
# library by the path its package ships, under /usr or not (merged /usr): both are asked, in one query.
dpkg-deb -x "$pacote" "$raiz"
depende="$(campo Depends)"
binarios=("$raiz/usr/bin/vestrio" "$raiz/usr/lib/vestrio/vestrio-tela.so" "$raiz/usr/lib/vestrio/vestrio-fprint.so")
! objdump -p "${binarios[0]}" | grep -Eq 'NEEDED +lib(gtk|gdk)-' || falha "o executável liga o GTK"
objdump -p "${binarios[1]}" | grep -Eq 'NEEDED +libgtk-3' || falha "o módulo gráfico não liga o GTK"
! objdump -p "${binarios[0]}" | grep -Eq 'NEEDED +libayatana-appindicator3' || falha "o executável liga o appindicator"
objdump -p "${binarios[1]}" | grep -Eq 'NEEDED +libayatana-appindicator3' ||
    falha "o módulo gráfico não liga o libayatana-appindicator3"
! objdump -p "${binarios[0]}" | grep -Eq 'NEEDED +lib(fprint-2|glib-2\.0)' || falha "o executável liga o libfprint"
objdump -p "${binarios[2]}" | grep -Eq 'NEEDED +libfprint-2' || falha "o módulo dos leitores não liga o libfprint"
arquivos=()
for biblioteca in $(objdump -p "${binarios[@]}" | awk '$1 == "NEEDED" {print $2}' | sort -u); do
    arquivos+=("$(readlink -f "$(ldconfig -p | awk -v b="$biblioteca" '$1 == b {print $NF; exit}')")")
done
dpkg -S "${arquivos[@]}" "${arquivos[@]#/usr}" >"$raiz/donos.txt" 2>/dev/null || true
for arquivo in "${arquivos[@]}"; do
    dono="$(awk -F': ' -v a="$arquivo" -v b="${arquivo#/usr}" '$2 == a || $2 == b {print $1; exit}' \
        "$raiz/donos.txt" | cut -d: -f1)"
    [ -n "$dono" ] || falha "nenhum pacote instalado traz $arquivo"
    [[ ", $depende," == *", $dono "* || ", $depende," == *", $dono,"* ]] ||
        falha "$arquivo é do pacote $dono, que não está em Depends: $depende"
done
for binario in "${binarios[@]}"; do
    ! readelf -S "$binario" | grep -q '\.symtab' || falha "$binario não foi despido dos símbolos"
done

mkdir "$raiz/unidade"
esperada="$("$escrever_unidade" /usr/bin/vestrio "$raiz/unidade")"
cmp "$esperada" "$raiz/lib/systemd/system/$(basename "$esperada")" || falha "a unidade do pacote difere"
grep -qx 'ExecStart="/usr/bin/vestrio" "servico"' "$esperada" || falha "ExecStart da unidade"

grep -qx 'Exec=vestrio bandeja' "$raiz/etc/xdg/autostart/vestrio-bandeja.desktop" || falha "início da bandeja"
grep -qx 'Exec=vestrio painel' "$raiz/usr/share/applications/vestrio.desktop" || falha "atalho do painel"
for entrada in etc/xdg/autostart/vestrio-bandeja.desktop usr/share/applications/vestrio.desktop; do
    grep -qx 'Icon=vestrio' "$raiz/$entrada" || falha "ícone de $entrada"
done
echo "conteúdo do pacote: ok ($(campo Installed-Size) KiB instalados; Depends: $depende)"
