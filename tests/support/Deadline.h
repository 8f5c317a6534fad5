// How long the fixtures' waits allow, in milliseconds. Generous on purpose:
// a busy machine running a sanitizer build can be many times slower than an
// idle one, and a wait returns as soon as what it waits for holds.
#ifndef QBNC_TESTS_SUPPORT_DEADLINE_H
#define QBNC_TESTS_SUPPORT_DEADLINE_H

constexpr int kWaitMs = 30000;

#endif
