// What a test factory records, waited on under one lock, and a plain session
// that counts itself live in it.
#ifndef QBNC_TESTS_SUPPORT_COUNTEDSESSION_H
#define QBNC_TESTS_SUPPORT_COUNTEDSESSION_H

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "channelprotocol/Session.h"
#include "support/Deadline.h"

// TSelf derives from it and adds what it records.
template <class TSelf>
struct TWaitableRecord {
  std::mutex lock;
  std::condition_variable changed;
  int live = 0;  // sessions alive

  template <class Predicate>
  bool WaitFor(Predicate predicate, int milliseconds = kWaitMs) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(milliseconds),
                            [&] { return predicate(static_cast<TSelf&>(*this)); });
  }
};

template <class TRecord>
class CCountedSession : public CSession {
 public:
  CCountedSession(CReactor* reactor, CChannel* channel, TRecord* record)
      : CSession(reactor, channel, 4096), m_pRecord(record) {
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->live++;
  }
  ~CCountedSession() override {
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->live--;
    m_pRecord->changed.notify_all();
  }

 private:
  TRecord* m_pRecord;
};

#endif
