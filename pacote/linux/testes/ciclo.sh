#!/usr/bin/env bash
# Installs, reinstalls, removes and purges the package in a throw-away root with no systemd running:
# dpkg --root, its maintainer scripts run outside a chroot with DPKG_ROOT naming that root (the form
# Debian's tools use to install into another root). The installation enables the unit there with
# systemctl --root, and an installation over it keeps it enabled; a removal disables it, takes the unit
# copy that servico-instalar wrote for the packaged executable, and keeps the data folder with the
# station file and the computer's key; a purge deletes them and the autostart entry.
# The installed tray finds its desktop module in /usr/lib/vestrio.
# Usage: ciclo.sh PACOTE.deb
set -euo pipefail

pacote=$1
raiz="$(mktemp -d)"
trap 'rm -rf "$raiz"' EXIT
mkdir -p "$raiz/var/lib/dpkg/info" "$raiz/var/lib/dpkg/updates"
: >"$raiz/var/lib/dpkg/status"

falha() {
    echo "FALHA: $*" >&2
    exit 1
}
dpkg_raiz() {
    dpkg --root="$raiz" --force-script-chrootless --force-depends --force-not-root --log=/dev/null "$@" \
        >"$raiz/saida.txt" 2>&1 || { cat "$raiz/saida.txt" >&2; falha "dpkg $*"; }
}
estado() { dpkg --root="$raiz" -s vestrio 2>/dev/null | sed -n 's/^Status: //p'; }

unidade="$(dpkg-deb -c "$pacote" | sed -n 's|.*\./lib/systemd/system/\([^/]*\.service\)$|\1|p')"
[ -n "$unidade" ] || falha "o pacote não traz unidade do systemd"
dados="/var/lib/$(dpkg-deb --fsys-tarfile "$pacote" | tar -xO "./lib/systemd/system/$unidade" |
    sed -n 's/^StateDirectory=//p')"
habilitada="$raiz/etc/systemd/system/multi-user.target.wants/$unidade"

dpkg_raiz -i "$pacote"
[ "$(estado)" = "install ok installed" ] || falha "estado depois de instalar: $(estado)"
[ -x "$raiz/usr/bin/vestrio" ] || falha "sem /usr/bin/vestrio"
[ "$(readlink "$habilitada")" = "/lib/systemd/system/$unidade" ] || falha "a unidade não foi habilitada"
grep -q "o systemd não está em execução aqui" "$raiz/saida.txt" || falha "o postinst não avisou: $(cat "$raiz/saida.txt")"
# The installed tray finds its desktop module in /usr/lib/vestrio: with no display it gets as far as GTK,
# which then finds no screen to show the icon on.
bandeja="$(unset DISPLAY WAYLAND_DISPLAY; XDG_RUNTIME_DIR="$raiz" "$raiz/usr/bin/vestrio" bandeja 2>&1 || true)"
[[ "$bandeja" == *"não há sessão gráfica aberta"* ]] || falha "a bandeja instalada: $bandeja"

# Installing again (an upgrade's path through prerm and postinst) keeps the unit enabled.
dpkg_raiz -i "$pacote"
[ "$(estado)" = "install ok installed" ] || falha "estado depois de reinstalar: $(estado)"
[ "$(readlink "$habilitada")" = "/lib/systemd/system/$unidade" ] || falha "a reinstalação desabilitou a unidade"

# What the station writes while it runs, and the unit servico-instalar writes from /usr/bin/vestrio.
mkdir -p "$raiz$dados"
for arquivo in posto.json chave-do-computador conector.log; do echo dado >"$raiz$dados/$arquivo"; done
cp "$raiz/lib/systemd/system/$unidade" "$raiz/etc/systemd/system/$unidade"

dpkg_raiz -r vestrio
[ "$(estado)" = "deinstall ok config-files" ] || falha "estado depois de remover: $(estado)"
for caminho in /usr/bin/vestrio "/lib/systemd/system/$unidade" "/etc/systemd/system/$unidade"; do
    [ ! -e "$raiz$caminho" ] || falha "a remoção deixou $caminho"
done
[ ! -L "$habilitada" ] || falha "a remoção deixou a unidade habilitada"
for arquivo in posto.json chave-do-computador conector.log; do
    [ -f "$raiz$dados/$arquivo" ] || falha "a remoção apagou $dados/$arquivo"
done
[ -f "$raiz/etc/xdg/autostart/vestrio-bandeja.desktop" ] || falha "a remoção apagou a configuração"

dpkg_raiz -P vestrio
[ -z "$(estado)" ] || falha "estado depois de expurgar: $(estado)"
[ ! -e "$raiz$dados" ] || falha "o expurgo deixou $dados"
[ ! -e "$raiz/etc/xdg/autostart/vestrio-bandeja.desktop" ] || falha "o expurgo deixou a entrada de início"
echo "instalar, remover e expurgar: ok ($unidade, $dados)"
