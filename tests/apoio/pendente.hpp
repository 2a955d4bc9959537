// "Still waiting": the condition a test's feeder repeats under while a result is not in yet.
#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace teste {

template <class T>
std::function<bool()> pendente(const std::future<T>& f) {
    return [&f] { return f.wait_for(std::chrono::seconds(0)) != std::future_status::ready; };
}

}  // namespace teste
