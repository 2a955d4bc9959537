// Work handed to a window loop from other threads, run there in the order it was handed over.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace plataforma {

class FilaDeTarefas {
  public:
    // Adds a task; true when the queue was empty, that is when the loop must be woken to empty it.
    bool por(std::function<void()> tarefa) {
        std::lock_guard trava(mu_);
        tarefas_.push_back(std::move(tarefa));
        return tarefas_.size() == 1;
    }

    // Runs every task queued so far, and those queued meanwhile, on the calling thread.
    void executarTodas() {
        for (;;) {
            std::function<void()> tarefa;
            {
                std::lock_guard trava(mu_);
                if (tarefas_.empty()) return;
                tarefa = std::move(tarefas_.front());
                tarefas_.pop_front();
            }
            tarefa();
        }
    }

  private:
    std::mutex mu_;
    std::deque<std::function<void()>> tarefas_;
};

}  // namespace plataforma
