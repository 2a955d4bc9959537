#include "plataforma/winbio/leitores_winbio.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "nucleo/formatacao.hpp"
#include "nucleo/utf.hpp"
#include "plataforma/winbio/little_endian.hpp"
#include "plataforma/winbio/registro_bir.hpp"

namespace plataforma {

namespace {

// Offsets inside one WINBIO_UNIT_SCHEMA.
constexpr size_t kUnitID = 0;
constexpr size_t kCapabilities = 16;
constexpr size_t kDeviceInstance = 20;
constexpr size_t kDescription = 532;
constexpr size_t kManufacturer = 1044;
constexpr size_t kModel = 1556;
constexpr size_t kSerialNumber = 2068;

// A fixed array of UTF-16 code units, up to its first zero.
std::string textoUnidade(const std::uint8_t* p) {
    std::u16string s;
    for (size_t i = 0; i < wbf::kCaracteresTextoUnidade; ++i) {
        const auto c = static_cast<char16_t>(lerU16(p + 2 * i));
        if (c == 0) break;
        s.push_back(c);
    }
    return nucleo::deUTF16(s);
}

// Frees memory that the framework allocated, on every way out.
class MemoriaWBF {
  public:
    MemoriaWBF(const FuncoesWinBio& wbf, void* p) : wbf_(wbf), p_(p) {}
    ~MemoriaWBF() {
        if (p_ != nullptr) wbf_.Free(p_);
    }
    MemoriaWBF(const MemoriaWBF&) = delete;
    MemoriaWBF& operator=(const MemoriaWBF&) = delete;

  private:
    const FuncoesWinBio& wbf_;
    void* p_;
};

class SessaoWBF {
  public:
    SessaoWBF(const FuncoesWinBio& wbf, std::uint32_t h) : wbf_(wbf), h_(h) {}
    ~SessaoWBF() { wbf_.CloseSession(h_); }
    SessaoWBF(const SessaoWBF&) = delete;
    SessaoWBF& operator=(const SessaoWBF&) = delete;

  private:
    const FuncoesWinBio& wbf_;
    std::uint32_t h_;
};

class FocoWBF {
  public:
    explicit FocoWBF(const FuncoesWinBio& wbf) : wbf_(wbf) {}
    ~FocoWBF() { wbf_.ReleaseFocus(); }
    FocoWBF(const FocoWBF&) = delete;
    FocoWBF& operator=(const FocoWBF&) = delete;

  private:
    const FuncoesWinBio& wbf_;
};

// The kind of failure a code is, by what the user can do about it.
TipoFalha tipoDoHRESULT(std::uint32_t codigo) {
    switch (codigo) {
        case wbf::kAcessoNegado:
            return TipoFalha::acessoNegado;
        case wbf::kServicoParado:
        case 0x800706BA:  // RPC_S_SERVER_UNAVAILABLE
        case wbf::kBibliotecaAusente:
        case wbf::kFuncaoAusente:
        case 0x80098032:  // WINBIO_E_DISABLED
            return TipoFalha::bibliotecaAusente;
        case wbf::kCancelada:
        case wbf::kCapturaAbortada:
            return TipoFalha::cancelada;
        case wbf::kCapturaRuim:
        case 0x80098026:  // WINBIO_E_NO_CAPTURE_DATA
            return TipoFalha::capturaRuim;
        case 0x8009800C:
        case wbf::kTipoNaoSuportado:
        case 0x8009800E:
        case wbf::kNaoImplementado:
        case wbf::kOperacaoInvalida:
            return TipoFalha::imagemRecusada;
        case 0x8009800F:
        case wbf::kOcupado:
        case 0x8009802A:
            return TipoFalha::ocupado;
        case 0x80098002:  // the reader went away
            return TipoFalha::semLeitor;
        default:
            return TipoFalha::outra;
    }
}

FalhaLeitor falhaDoHRESULT(std::string funcao, std::uint32_t codigo) {
    return FalhaLeitor{tipoDoHRESULT(codigo), dicaHRESULT(codigo), std::move(funcao), codigo};
}

}  // namespace

nucleo::Erro erroWinBio(std::string funcao, std::uint32_t codigo) {
    std::string msg = nucleo::formatar("%s falhou (HRESULT 0x%08X)", funcao, codigo);
    if (const std::string dica = dicaHRESULT(codigo); !dica.empty()) msg += ": " + dica;
    return nucleo::Erro::comCarga(std::move(msg), falhaDoHRESULT(std::move(funcao), codigo));
}

nucleo::Status erroHRESULT(std::string_view funcao, std::uint64_t retorno) {
    const auto codigo = static_cast<std::uint32_t>(retorno);
    if (static_cast<std::int32_t>(codigo) >= 0) return {};
    return nucleo::falha(erroWinBio(std::string(funcao), codigo));
}

std::string dicaHRESULT(std::uint32_t codigo) {
    switch (codigo) {
        case 0x80070005:
            return "abra o conector como Administrador (a imagem pura do dedo só é liberada para "
                   "administrador)";
        case 0x80070426:
        case 0x800706BA:
            return "o serviço de biometria do Windows (WbioSrvc) está parado: rode o conector como "
                   "Administrador, que ele inicia o serviço, ou em services.msc inicie \"Serviço de "
                   "Biometria do Windows\"";
        case 0x80098004:
        case 0x80098006:
            return "a leitura foi cancelada (leitor desplugado ou outro programa pegou o leitor); tente de "
                   "novo";
        case 0x80098008:
            return "limpe o leitor e encoste o dedo de novo, parado e sem arrastar";
        case 0x8009800C:
        case 0x8009800D:
        case 0x8009800E:
            return "o driver deste leitor não entrega a imagem pura do dedo; use um leitor homologado "
                   "(SecuGen Hamster Pro 20 ou DigitalPersona U.are.U 4500)";
        case 0x8009800F:
        case 0x80098010:
        case 0x8009802A:
            return "leitor ocupado por outro programa (Windows Hello, outro conector, programa de ponto): "
                   "feche-o ou desplugue e plugue o leitor";
        case 0x80004001:
            return "este leitor não entrega a imagem pura do dedo: instale o driver WBF do fabricante que "
                   "libera a captura da imagem (no site do fabricante do leitor) ou use outro leitor "
                   "(SecuGen Hamster Pro 20 ou DigitalPersona U.are.U 4500)";
        case 0x8009802C:
            return "o Windows está com a entrada segura aprimorada (Enhanced Sign-in Security), que não "
                   "libera a imagem do dedo do leitor embutido: use um leitor USB externo ou, em "
                   "Configurações > Contas > Opções de entrada, ligue \"Entrar com uma câmera externa ou "
                   "leitor de impressão digital\" e reinicie o PC";
        case 0x80098002:
            return "o leitor sumiu do Windows (foi desplugado ou reiniciou): plugue-o de novo e tente outra "
                   "vez";
        case 0x80098026:
            return "o leitor não entregou imagem nenhuma: encoste o dedo de novo; se repetir, desplugue e "
                   "plugue o leitor";
        case 0x80098032:
            return "a biometria está desligada por política do Windows: peça ao responsável pelos PCs que "
                   "ative a política \"Permitir o uso de biometria\"";
        case 0x80098036:
            return "o leitor falhou: desplugue e plugue o leitor direto numa porta USB do PC (sem hub); se "
                   "continuar, reinstale o driver do fabricante";
        case 0x80098038:
            return "o leitor não atende a uma Área de Trabalho Remota: rode o conector na sessão do próprio "
                   "PC, sentado diante dele";
        default:
            return "";
    }
}

nucleo::Resultado<std::vector<UnidadeWBF>> listarLeitores(const FuncoesWinBio& wbf) {
    void* unidades = nullptr;
    std::size_t quantidade = 0;
    if (auto s = erroHRESULT("WinBioEnumBiometricUnits", static_cast<std::uint32_t>(wbf.EnumBiometricUnits(
                                                             wbf::kTipoDigital, &unidades, &quantidade)));
        !s)
        return nucleo::falha(s.error());
    std::vector<UnidadeWBF> leitores;
    if (unidades == nullptr) return leitores;
    MemoriaWBF liberar(wbf, unidades);

    const auto* base = static_cast<const std::uint8_t*>(unidades);
    for (std::size_t i = 0; i < quantidade; ++i) {
        const std::uint8_t* u = base + i * wbf::kTamanhoUnidade;
        leitores.push_back(UnidadeWBF{lerU32(u + kUnitID), textoUnidade(u + kManufacturer),
                                      textoUnidade(u + kModel), textoUnidade(u + kDescription),
                                      textoUnidade(u + kDeviceInstance), lerU32(u + kCapabilities),
                                      textoUnidade(u + kSerialNumber)});
    }
    return leitores;
}

nucleo::Resultado<AmostraBruta> capturarBIR(const nucleo::Contexto& ctx, Foco foco,
                                            const FuncoesWinBio& wbf) {
    std::uint32_t sessao = 0;
    if (auto s = erroHRESULT("WinBioOpenSession",
                             static_cast<std::uint32_t>(wbf.OpenSession(
                                 wbf::kTipoDigital, wbf::kPoolSistema, wbf::kSessaoBruta, nullptr, 0,
                                 reinterpret_cast<const void*>(wbf::kBancoPadrao), &sessao)));
        !s)
        return nucleo::falha(s.error());
    // Released in reverse order: the sample, the watcher, focus, the session.
    SessaoWBF fechar(wbf, sessao);

    std::optional<FocoWBF> focoTomado;
    if (foco == Foco::servico) {
        if (auto s = erroHRESULT("WinBioAcquireFocus", static_cast<std::uint32_t>(wbf.AcquireFocus())); !s)
            return nucleo::falha(s.error());
        focoTomado.emplace(wbf);
    }

    // The watcher: ending the context cancels the pending capture. Dropping the subscription is the
    // signal that the capture has finished; it waits for a cancel already under way, so nothing
    // touches the session after this point.
    nucleo::Inscricao vigia = ctx.aoCancelar([&wbf, sessao] { wbf.Cancel(sessao); });

    AmostraBruta resultado;
    void* amostra = nullptr;
    std::size_t tamanho = 0;
    std::uint32_t motivo = 0;
    const auto codigo = static_cast<std::uint32_t>(wbf.CaptureSample(
        sessao, wbf::kSemProposito, wbf::kDadosBrutos, &resultado.Unidade, &amostra, &tamanho, &motivo));
    // A driver may hand back a buffer together with a failure code: it is ours to free either way.
    MemoriaWBF liberar(wbf, amostra);
    if (codigo == wbf::kCapturaRuim)
        return nucleo::falha(nucleo::erroF("captura ruim (motivo WBF 0x%X): %w", motivo,
                                           erroWinBio("WinBioCaptureSample", wbf::kCapturaRuim)));
    if (auto s = erroHRESULT("WinBioCaptureSample", codigo); !s) return nucleo::falha(s.error());
    if (amostra != nullptr) {
        const auto* p = static_cast<const std::uint8_t*>(amostra);
        resultado.BIR.assign(p, p + tamanho);
    }
    return resultado;
}

namespace {

// Why a unit will not hand over the raw image, read from what its driver reports to the framework
// (no finger needed), with the code its capture would fail with; nothing when it says nothing so. A
// driver that reports no capability at all says nothing either way.
std::optional<RecusaDeImagem> recusaDaUnidade(const UnidadeWBF& u) {
    const std::string leitor = nucleo::formatar("o leitor #%d %s %s", u.ID, u.Fabricante, u.Modelo);
    if ((u.Capacidades & wbf::kCapacidadeSensorSeguro) != 0)
        return RecusaDeImagem{leitor +
                                  " é um sensor seguro, cuja imagem o Windows retém quando a entrada "
                                  "segura aprimorada está ligada",
                              dicaHRESULT(wbf::kOperacaoInvalida), false};
    if (u.Capacidades != 0 && (u.Capacidades & wbf::kCapacidadeSensor) == 0)
        return RecusaDeImagem{leitor + " não declara captura de imagem ao Windows",
                              dicaHRESULT(wbf::kNaoImplementado), true};
    return std::nullopt;
}

}  // namespace

nucleo::Resultado<std::vector<Leitor>> LeitoresWinBio::listar() const {
    auto unidades = listarLeitores(wbf_);
    if (!unidades) return nucleo::falha(unidades.error());
    std::vector<Leitor> leitores;
    for (UnidadeWBF& u : *unidades)
        leitores.push_back(Leitor{u.ID, std::move(u.Fabricante), std::move(u.Modelo), std::move(u.Descricao),
                                  std::move(u.Instancia), std::move(u.Serie)});
    return leitores;
}

nucleo::Resultado<Amostra> LeitoresWinBio::capturar(const nucleo::Contexto& ctx, Foco foco) const {
    auto bruta = capturarBIR(ctx, foco, wbf_);
    if (!bruta) return nucleo::falha(bruta.error());
    auto imagem = decodificarBIR(bruta->BIR);
    if (!imagem)
        return nucleo::falha(nucleo::Erro::comCarga(
            nucleo::formatar("leitor #%d: imagem não decodificada: %v", bruta->Unidade, imagem.error()),
            RegistroIlegivel{std::move(bruta->BIR), bruta->Unidade}, imagem.error()));
    return Amostra{std::move(imagem->Imagem), imagem->DPI, bruta->Unidade, std::move(bruta->BIR)};
}

nucleo::Resultado<AcessoImagemPura> LeitoresWinBio::acessoImagemPura() const {
    std::uint32_t sessao = 0;
    const auto codigo = static_cast<std::uint32_t>(
        wbf_.OpenSession(wbf::kTipoDigital, wbf::kPoolSistema, wbf::kSessaoBruta, nullptr, 0,
                         reinterpret_cast<const void*>(wbf::kBancoPadrao), &sessao));
    if (static_cast<std::int32_t>(codigo) < 0)
        return nucleo::falha(
            nucleo::Erro::comCarga(nucleo::formatar("WinBioOpenSession recusou (HRESULT 0x%08X)", codigo),
                                   falhaDoHRESULT("WinBioOpenSession", codigo)));
    wbf_.CloseSession(sessao);

    // The session opens for drivers that will refuse the capture itself; what they report about their
    // units tells it before anyone waits for a finger. A failed listing is the units check's to report.
    AcessoImagemPura acesso{"sessão de captura crua aberta", 0, {}};
    const auto unidades = listarLeitores(wbf_);
    if (!unidades) return acesso;
    acesso.Leitores = unidades->size();
    for (const UnidadeWBF& u : *unidades)
        if (auto r = recusaDaUnidade(u)) acesso.Recusas.push_back(std::move(*r));
    return acesso;
}

const TextosLeitores& LeitoresWinBio::textos() const {
    static const TextosLeitores t{
        "Leitor visto pelo Windows Biometric Framework", "o WBF não enxerga nenhum leitor",
        "confira o item \"Leitor USB e driver\"; se ele está ok, desplugue e plugue o leitor e reinicie o PC",
        "nenhum leitor com driver WBF encontrado — rode \"connector-tavrino diagnosticar\" para ver a causa"};
    return t;
}

}  // namespace plataforma
