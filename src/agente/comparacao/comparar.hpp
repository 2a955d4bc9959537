// The "comparar" console command: scores whether two PNG images show the same finger.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "motor/qualidade.hpp"
#include "nucleo/erro.hpp"

namespace agente {

// Extracts both images at `dpi` (the first file, then the second; the first failure ends it) and
// compares the first (probe) with the second (candidate).
nucleo::Resultado<double> compararArquivos(const std::string& a, const std::string& b, double dpi);

// The command's output line: "pontuação 31.50 (limiar 27.24) -> MESMO DEDO"; a score equal to the
// threshold means the same finger.
std::string linhaComparacao(double pontuacao, double limiar);

// The grade lines of one image: "a.png: qualidade 78 (regular), 41 minúcias", then "  dica: ..." when
// the grade has a hint.
std::string linhasQualidade(const std::string& arquivo, const motor::Qualidade& qualidade);

// comparar [-dpi 500] [-qualidade] <a.png> <b.png>: prints the score, the threshold and the verdict on
// `saida`, after each image's grade lines with -qualidade; option errors and help go to `erros`.
nucleo::Status comandoComparar(const std::vector<std::string>& args, std::ostream& saida,
                               std::ostream& erros);

// The same on the standard output and error streams.
nucleo::Status comandoComparar(const std::vector<std::string>& args);

}  // namespace agente
