// Threads waiting in an API object's Join while the object is released: the
// application's main thread waiting for the end, and the thread or callback
// that brings the end about.
#ifndef QBNC_TESTS_SUPPORT_JOINRELEASE_H
#define QBNC_TESTS_SUPPORT_JOINRELEASE_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/PollUntil.h"

// Starts `joiners` threads that each call join(). Once waiting() counts
// them all inside Join, release() is called on a thread of its own; a null
// release leaves the end to someone else (a callback that waits for the
// joiners as well). True when every thread returned within the time, with
// the results of join in *results. On a time-out the threads stay behind,
// detached, hanging in the library: the test fails instead of hanging.
inline bool JoinWhileReleased(int joiners, const std::function<int()>& join, const std::function<int()>& waiting,
                              const std::function<void()>& release, std::vector<int>* results,
                              int timeout = 20000) {
  struct TState {
    std::mutex lock;
    std::condition_variable changed;
    int ended = 0;
    std::vector<int> results;
  };
  std::shared_ptr<TState> state = std::make_shared<TState>();
  for (int i = 0; i < joiners; i++) {
    std::thread([state, join] {
      int result = join();
      std::lock_guard<std::mutex> guard(state->lock);
      state->results.push_back(result);
      state->ended++;
      state->changed.notify_all();
    }).detach();
  }
  int expected = joiners;
  if (release) {
    if (!PollUntil([&] { return waiting() >= joiners; }, timeout)) return false;
    expected++;
    std::thread([state, release] {
      release();
      std::lock_guard<std::mutex> guard(state->lock);
      state->ended++;
      state->changed.notify_all();
    }).detach();
  }
  std::unique_lock<std::mutex> guard(state->lock);
  if (!state->changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return state->ended == expected; })) {
    return false;
  }
  *results = state->results;
  return true;
}

#endif
