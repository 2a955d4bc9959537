// Work memory that outlives one extraction: the blocks of the image-sized matrices an extraction frees
// are kept and handed back to the next one that asks for the same size. An extraction then costs the
// same whatever the C library's allocator does with freed memory: glibc's default gives large blocks
// back to the kernel, and every image would pay for fresh zeroed pages.
//
// The reserve is owned by whoever extracts (one per thread that extracts image after image, or one per
// call) and made current on a thread by `ReservaTrabalho::Uso`; matrices built on that thread while it
// is current take their memory from it.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace motor {

class ReservaTrabalho {
  public:
    // Keeps at most `limiteBytes` of freed blocks; the oldest go back to the allocator first.
    explicit ReservaTrabalho(std::size_t limiteBytes = std::size_t{64} << 20);
    ~ReservaTrabalho();
    ReservaTrabalho(const ReservaTrabalho&) = delete;
    ReservaTrabalho& operator=(const ReservaTrabalho&) = delete;

    void* tomar(std::size_t bytes);
    void devolver(void* bloco, std::size_t bytes);
    std::size_t bytesGuardados() const;

    // The reserve current on this thread, if any.
    static ReservaTrabalho* atual();

    // Makes a reserve current on this thread for its lifetime (the previous one again afterwards).
    class Uso {
      public:
        explicit Uso(ReservaTrabalho& reserva);
        ~Uso();
        Uso(const Uso&) = delete;
        Uso& operator=(const Uso&) = delete;

      private:
        ReservaTrabalho* anterior_;
    };

  private:
    mutable std::mutex trava_;  // the two skeletons of an extraction are traced on two threads
    std::vector<std::pair<std::size_t, void*>> livres_;  // oldest first
    std::size_t guardados_ = 0;
    const std::size_t limite_;
};

// Allocator of the matrices: from the reserve current where the container was made, else the heap.
template <class T>
struct AlocadorTrabalho {
    using value_type = T;
    // A moved container keeps its blocks; a copy takes its memory where it is made.
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    ReservaTrabalho* reserva = ReservaTrabalho::atual();

    AlocadorTrabalho() = default;
    template <class U>
    AlocadorTrabalho(const AlocadorTrabalho<U>& outro) : reserva(outro.reserva) {}

    AlocadorTrabalho select_on_container_copy_construction() const { return {}; }

    T* allocate(std::size_t n) {
        if (reserva == nullptr) return std::allocator<T>{}.allocate(n);
        return static_cast<T*>(reserva->tomar(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) {
        if (reserva == nullptr) return std::allocator<T>{}.deallocate(p, n);
        reserva->devolver(p, n * sizeof(T));
    }
    // Elements made without a value are default-initialised: numbers are left unset, so that a
    // container sized up front for cells that will all be written is not filled first.
    template <class U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Argumentos>
    void construct(U* p, Argumentos&&... argumentos) {
        ::new (static_cast<void*>(p)) U(std::forward<Argumentos>(argumentos)...);
    }
    friend bool operator==(const AlocadorTrabalho& a, const AlocadorTrabalho& b) {
        return a.reserva == b.reserva;
    }
};

}  // namespace motor
