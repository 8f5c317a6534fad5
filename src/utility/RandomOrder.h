#ifndef QBNC_UTILITY_RANDOMORDER_H
#define QBNC_UTILITY_RANDOMORDER_H

#include <random>

// The library's own random numbers, for the order in which fronts are
// tried. The process-wide rand() belongs to the application: nothing in
// the library seeds or draws from it.
class CRandomOrder {
 public:
  CRandomOrder();
  // A number in [0, count); 0 when count is below 1.
  int Below(int count);

 private:
  std::minstd_rand m_engine;
};

#endif
