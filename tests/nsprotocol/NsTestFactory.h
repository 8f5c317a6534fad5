// A name-server factory for tests: records the fronts a reply registers and
// what becomes of front sessions, and helpers that run steps on the
// factory's reactor thread.
#ifndef QBNC_TESTS_NSPROTOCOL_NSTESTFACTORY_H
#define QBNC_TESTS_NSPROTOCOL_NSTESTFACTORY_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/NetworkFactory.h"
#include "support/CountedSession.h"
#include "nsprotocol/NsSessionFactory.h"
#include "tcpnetwork/TcpChannel.h"

struct TNsRecord : TWaitableRecord<TNsRecord> {
  std::vector<std::string> fronts;
  std::vector<unsigned int> connected;
  std::vector<int> reasons;
  int failedPasses = 0;  // passes that reached nothing, front or name server
  std::vector<std::chrono::steady_clock::time_point> failedAt;  // when each was handled
  std::vector<int> nameServerConnects;  // failedPasses when each came
};

typedef CCountedSession<TNsRecord> CNsTestSession;

// Adds every front a reply gives, as the API engine does.
class CNsTestFactory : public CNsSessionFactory {
 public:
  CNsTestFactory(CReactor* reactor, TNsRecord* record) : CNsSessionFactory(reactor, 1), m_pRecord(record) {}
  ~CNsTestFactory() override { Stop(); }

  void RegisterFront(char* location) override {
    RegisterConnecter(location);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->fronts.push_back(location);
    m_pRecord->changed.notify_all();
  }
  CSession* CreateSession(CChannel* channel, bool) override {
    return new CNsTestSession(m_pReactor, channel, m_pRecord);
  }
  void OnSessionConnected(CSession* session) override {
    CNsSessionFactory::OnSessionConnected(session);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->connected.push_back(session->GetSessionID());
    m_pRecord->changed.notify_all();
  }
  void OnSessionDisconnected(CSession* session, int reason) override {
    CNsSessionFactory::OnSessionDisconnected(session, reason);
    std::lock_guard<std::mutex> guard(m_pRecord->lock);
    m_pRecord->reasons.push_back(reason);
    m_pRecord->changed.notify_all();
  }

  int HandleEvent(int eventId, unsigned int param, void* data) override {
    if (eventId == EVENT_CONNECT_FAILED && param == 0) {
      std::lock_guard<std::mutex> guard(m_pRecord->lock);
      m_pRecord->failedPasses++;
      m_pRecord->failedAt.push_back(std::chrono::steady_clock::now());
      m_pRecord->changed.notify_all();
    }
    if (eventId == EVENT_CHANNEL_CONNECTED) {
      CAPIConnecterManager* nameServers = GetNameServerManager();
      for (int i = 0; i < nameServers->GetConnecterCount(); i++) {
        if (nameServers->GetConnecter(i)->GetChannel() != data) continue;
        std::lock_guard<std::mutex> guard(m_pRecord->lock);
        m_pRecord->nameServerConnects.push_back(m_pRecord->failedPasses);
      }
    }
    return CNsSessionFactory::HandleEvent(eventId, param, data);
  }

 private:
  TNsRecord* m_pRecord;
};

// Plain TCP channels for any scheme, so that proxied name servers need no
// proxy handshake.
class CNsPlainChannelFactory : public CNetworkFactory {
 public:
  using CNetworkFactory::CreateChannel;
  CChannel* CreateChannel(CServiceName*, int fd) override { return new CTcpChannel(fd); }
};

// Runs steps on a reactor's thread.
class CReactorRunner : public CEventHandler {
 public:
  explicit CReactorRunner(CReactor* reactor) : CEventHandler(reactor) {}
  int HandleEvent(int eventId, unsigned int, void* data) override {
    if (eventId == kRun) (*static_cast<std::function<void()>*>(data))();
    if (eventId == kMark) static_cast<std::atomic<bool>*>(data)->store(true);
    return 0;
  }
  // Runs the step there and waits for it.
  void Run(std::function<void()> step) { SendEvent(kRun, 0, &step); }
  // Waits until everything posted to the reactor so far has been handled.
  bool Drain() {
    std::atomic<bool> marked{false};
    if (!PostEvent(kMark, 0, &marked)) return false;
    for (int i = 0; i < 10000 && !marked.load(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return marked.load();
  }

 private:
  static const int kRun = 0x7001;
  static const int kMark = 0x7002;
};

#endif
