// Receivers for QBNC session tests: a session callback and package handler
// that records what it is told, and a counting subscriber of one series.
#ifndef QBNC_TESTS_SUPPORT_SESSIONRECORDER_H
#define QBNC_TESTS_SUPPORT_SESSIONRECORDER_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "qbncprotocol/QBNCSession.h"

// One package as it arrived: its header by value and its body bytes copied out, so a test can
// inspect them after the callback has returned.
struct TReceivedPackage {
  TQBNCHeader header;
  std::string body;
};

// Copies Length() bytes starting at Address() into the body; a package of length 0 gives an empty
// body.
inline TReceivedPackage Received(CQBNCPackage* package) {
  return TReceivedPackage{package->m_QBNCHeader, std::string(package->Address(), package->Length())};
}

class CSessionRecorder final : public CSessionCallback, public CQBNCSessionCallback {
 public:
  void OnSessionConnected(CSession*) override {}
  // Each disconnect appends its reason, so repeated disconnects are all kept in order.
  // endPointsLeft records whether the session's protocol still had publisher end point 1 or
  // subscriber end point 2 at that moment. It is false when the session is not a CQBNCSession.
  void OnSessionDisconnected(CSession* session, int reason) override {
    std::lock_guard<std::mutex> guard(lock);
    reasons.push_back(reason);
    QBNCSession = dynamic_cast<CQBNCSession*>(session);
    endPointsLeft = QBNCSession != nullptr && (QBNCSession->GetQBNCProtocol()->GetPubEndPoint(1) != nullptr ||
                                               QBNCSession->GetQBNCProtocol()->GetSubEndPoint(2) != nullptr);
  }
  void OnSessionWarning(CSession*, int event, int param) override {
    std::lock_guard<std::mutex> guard(lock);
    warnings.push_back({event, param});
  }
  // Stores a copy of the package and the session that delivered it under lock, and always reports
  // 0.
  int HandlePackage(CQBNCPackage* package, CQBNCSession* session) override {
    std::lock_guard<std::mutex> guard(lock);
    packages.push_back(Received(package));
    lastSession = session;
    handled++;
    return 0;
  }
  std::vector<int> Reasons() {
    std::lock_guard<std::mutex> guard(lock);
    return reasons;
  }

  std::mutex lock;
  std::vector<int> reasons;
  std::vector<std::pair<int, int>> warnings;
  std::vector<TReceivedPackage> packages;
  // Atomic so a test can poll it without taking lock.
  std::atomic<int> handled{0};
  CQBNCSession* lastSession = nullptr;
  CQBNCSession* QBNCSession = nullptr;
  bool endPointsLeft = false;
};

class CCountingSubscriber : public CQBNCSubscriber {
 public:
  explicit CCountingSubscriber(unsigned short series, int count = 0) : m_nSeries(series), count(count) {}
  void SetCommPhaseNo(unsigned short) override {}
  unsigned short GetSequenceSeries() override { return m_nSeries; }
  int GetReceivedCount() override { return count; }
  int HandleMessage(CQBNCPackage* package) override {
    {
      std::lock_guard<std::mutex> guard(lock);
      packages.push_back(Received(package));
    }
    // count is raised only after the copy is stored. It starts from the constructor's count, so it
    // can exceed the number of stored packages.
    count++;
    return 0;
  }
  std::vector<TReceivedPackage> Packages() {
    std::lock_guard<std::mutex> guard(lock);
    return packages;
  }

 private:
  unsigned short m_nSeries;

 public:
  std::atomic<int> count;
  std::mutex lock;
  std::vector<TReceivedPackage> packages;
};

#endif
