// The application's own rand() sequence: seeded here, then checked to go on
// exactly as that seed gives it, so that anything in between that reseeded
// the process-wide generator or drew from it shows.
#ifndef QBNC_TESTS_SUPPORT_APPRAND_H
#define QBNC_TESTS_SUPPORT_APPRAND_H

#include <cstdlib>
#include <vector>

class CAppRand {
 public:
  explicit CAppRand(unsigned int seed) {
    srand(seed);
    for (int i = 0; i < 4; i++) m_expected.push_back(rand());
    srand(seed);
  }
  // The next values, as the seed gives them.
  bool GoesOn() {
    for (int value : m_expected) {
      if (rand() != value) return false;
    }
    return true;
  }

 private:
  std::vector<int> m_expected;
};

#endif
