// The main of every Linux test program: GoogleTest's, except when the code under test starts this very
// program as its readers' process (the station starts its own executable for that): then the real
// executable takes over, with the same arguments and the socket it was handed, and plays the role.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "plataforma/linux/leitores_isolados.hpp"

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], plataforma::kPapelDosLeitores) == 0) {
        ::execv(VESTRIO_EXECUTAVEL, argv);
        std::perror(VESTRIO_EXECUTAVEL);
        return 127;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
