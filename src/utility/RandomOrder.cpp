#include "utility/RandomOrder.h"

#include <chrono>
#include <cstdint>

namespace {

unsigned int Seed(const void* self) {
  try {
    return std::random_device()();
  } catch (...) {
    // No entropy source: the clock and the object's address still differ
    // between processes and objects.
    uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return static_cast<unsigned int>(now ^ (now >> 32) ^ reinterpret_cast<uintptr_t>(self));
  }
}

}  // namespace

CRandomOrder::CRandomOrder() : m_engine(Seed(this)) {}

int CRandomOrder::Below(int count) {
  if (count < 1) return 0;
  return std::uniform_int_distribution<int>(0, count - 1)(m_engine);
}
