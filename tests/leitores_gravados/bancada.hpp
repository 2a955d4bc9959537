// A recorded reader on a umockdev test bed of its own (bancada_umockdev.py, a process started under
// umockdev-wrapper), which unplugs the reader and plugs it back while the programs on the bed run. Only
// ioctl recordings: their replay restarts when the reader is plugged back.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "leitor_gravado.hpp"

namespace teste {

class BancadaUmockdev {
  public:
    // With the reader plugged in; throws when the bed does not start.
    explicit BancadaUmockdev(const LeitorGravado& leitor);
    ~BancadaUmockdev();
    BancadaUmockdev(const BancadaUmockdev&) = delete;
    BancadaUmockdev& operator=(const BancadaUmockdev&) = delete;

    // What starts a program on the bed, with libfprint's settings for the replay: the program and its
    // arguments follow.
    std::vector<std::string> envoltorio() const;
    // Each returns once the bed has done it (the uevent sent).
    void tirar();
    void por();

  private:
    std::string pedir(const std::string& comando);

    LeitorGravado leitor_;
    pid_t pid_ = -1;
    int entrada_ = -1;   // the bed's standard input
    int saida_ = -1;     // its standard output
    std::string pasta_;  // its UMOCKDEV_DIR
};

}  // namespace teste
