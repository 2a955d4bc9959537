// A queue between threads: any thread puts items in without waiting, and a consumer takes them out in
// the order they were put, waiting while the queue is empty.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

namespace nucleo {

template <class T>
class FilaBloqueante {
  public:
    FilaBloqueante() = default;
    FilaBloqueante(const FilaBloqueante&) = delete;
    FilaBloqueante& operator=(const FilaBloqueante&) = delete;

    // Puts `item` at the end and wakes one thread waiting in `retirar`. The wake is given under the lock:
    // a consumer that takes the item and then destroys the queue does so only after this call has left
    // the condition variable.
    void colocar(T item) {
        std::lock_guard<std::mutex> g(mu_);
        itens_.push_back(std::move(item));
        chegou_.notify_one();
    }

    // Takes the first item out, waiting for one as long as it takes.
    T retirar() {
        std::unique_lock<std::mutex> g(mu_);
        chegou_.wait(g, [&] { return !itens_.empty(); });
        T item = std::move(itens_.front());
        itens_.pop_front();
        return item;
    }

  private:
    std::mutex mu_;
    std::condition_variable chegou_;
    std::deque<T> itens_;
};

}  // namespace nucleo
