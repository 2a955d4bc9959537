// Starting a program without a shell: its arguments reach it as given, it gets this process's
// environment, its status is the one waitpid reports, and a program that cannot start is an error
// named after it.
#include "plataforma/linux/lancar.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Runs `argumentos` to its end; its wait status.
int terminoDe(const std::vector<std::string>& argumentos) {
    const auto pid = plataforma::lancarPrograma(argumentos);
    if (!pid) {
        ADD_FAILURE() << pid.error().mensagem();
        return -1;
    }
    EXPECT_GT(*pid, 0);
    return plataforma::esperarTermino(*pid);
}

}  // namespace

TEST(LancarPrograma, DevolveOCodigoDeSaida) {
    const int estado = terminoDe({"sh", "-c", "exit 3"});
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 3);
}

// No shell stands between: spaces, quotes and semicolons arrive as one argument each.
TEST(LancarPrograma, ArgumentosChegamComoForamDados) {
    const int estado = terminoDe(
        {"sh", "-c", R"(test "$#" = 2 && test "$1" = "a b;c" && test "$2" = "'\"")", "sh", "a b;c", "'\""});
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
}

TEST(LancarPrograma, OProgramaRecebeOAmbienteDoProcesso) {
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    const int estado = terminoDe({"sh", "-c", R"(test "$PATH" = "$1")", "sh", path});
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0);
}

TEST(LancarPrograma, EsperarTerminoRelataUmFimPorSinal) {
    const int estado = terminoDe({"sh", "-c", "kill -KILL $$"});
    ASSERT_TRUE(WIFSIGNALED(estado));
    EXPECT_EQ(WTERMSIG(estado), SIGKILL);
}

TEST(LancarPrograma, ProgramaInexistenteEhUmErroComONome) {
    const auto pid = plataforma::lancarPrograma({"vestrio-programa-que-nao-existe", "-x"});
    ASSERT_FALSE(pid);
    EXPECT_EQ(pid.error().mensagem(),
              std::string("vestrio-programa-que-nao-existe: ") + std::strerror(ENOENT));
}
