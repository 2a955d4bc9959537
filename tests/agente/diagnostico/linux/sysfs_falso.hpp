// Test support: a fake copy of /sys/bus/usb/devices, file by file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace teste {

inline void escrever(const std::filesystem::path& p, const std::string& conteudo) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << conteudo;
}

struct Atributos {
    std::string nome, fornecedor, produto, descricao, serie, autorizado, barramento, endereco;
};

inline void dispositivo(const std::filesystem::path& sys, const Atributos& a) {
    const std::filesystem::path d = sys / a.nome;
    std::filesystem::create_directories(d);
    const std::pair<const char*, const std::string*> arquivos[] = {
        {"idVendor", &a.fornecedor}, {"idProduct", &a.produto},     {"product", &a.descricao},
        {"serial", &a.serie},        {"authorized", &a.autorizado}, {"busnum", &a.barramento},
        {"devnum", &a.endereco}};
    for (const auto& [arquivo, valor] : arquivos)
        if (!valor->empty()) escrever(d / arquivo, *valor + "\n");
}

// An interface of the device, with the kernel driver bound to it when `driver` is not empty.
inline void interface(const std::filesystem::path& sys, const std::string& nome, const std::string& driver) {
    const std::filesystem::path i = sys / nome.substr(0, nome.find(':')) / nome;
    std::filesystem::create_directories(i);
    escrever(i / "bInterfaceClass", "ff\n");
    if (!driver.empty())
        std::filesystem::create_symlink("../../../../bus/usb/drivers/" + driver, i / "driver");
    std::filesystem::create_directories(sys / nome);  // the bus folder lists interfaces beside the devices
}

}  // namespace teste
