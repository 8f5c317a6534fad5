#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channelprotocol/Session.h"
#include "event/SelectReactor.h"
#include "support/Loopback.h"
#include "tcpnetwork/TcpChannel.h"

namespace {

const int kFramesPerSender = 300;
const int kPeerChunks = 200;
const int kPeerChunkSize = 100;

// Frame written by the senders: tag, 32-bit sequence, 32-bit body length,
// then the body, every byte of it the tag.
std::string MakeFrame(unsigned char tag, unsigned sequence, unsigned length) {
  std::string frame(9 + length, static_cast<char>(tag));
  for (int i = 0; i < 4; i++) {
    frame[1 + i] = static_cast<char>(sequence >> (24 - 8 * i));
    frame[5 + i] = static_cast<char>(length >> (24 - 8 * i));
  }
  return frame;
}

unsigned Big32(const unsigned char* p) {
  return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | p[3];
}

// Takes every byte the reactor reads.
class CCountingLayer : public CProtocol {
 public:
  explicit CCountingLayer(CProtocol* lower) : CProtocol(nullptr, 0, nullptr, nullptr) { AttachLower(lower, 0); }
  int HandlePackage(CPackage* package, CProtocol*) override {
    taken += package->Length();
    package->Pop(package->Length());
    return 0;
  }
  long taken = 0;
};

struct TOutcome {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> reasons;
  long bytesRead = -1;
  bool deleted = false;
};

// Owns its upper layer like the real sessions do, and reports its end.
class CTestSession : public CSession {
 public:
  CTestSession(CReactor* reactor, CChannel* channel, TOutcome* outcome)
      : CSession(reactor, channel, 4358), m_pOutcome(outcome) {
    m_pUpper = new CCountingLayer(m_pChannelProtocol);
  }
  ~CTestSession() override {
    long taken = m_pUpper->taken;
    delete m_pUpper;
    std::lock_guard<std::mutex> guard(m_pOutcome->lock);
    m_pOutcome->bytesRead = taken;
    m_pOutcome->deleted = true;
    m_pOutcome->changed.notify_all();
  }

 private:
  CCountingLayer* m_pUpper;
  TOutcome* m_pOutcome;
};

class CCallback : public CSessionCallback {
 public:
  explicit CCallback(TOutcome* outcome) : m_pOutcome(outcome) {}
  void OnSessionConnected(CSession*) override {}
  void OnSessionDisconnected(CSession*, int reason) override {
    std::lock_guard<std::mutex> guard(m_pOutcome->lock);
    m_pOutcome->reasons.push_back(reason);
  }
  void OnSessionWarning(CSession*, int, int) override {}

 private:
  TOutcome* m_pOutcome;
};

// Application threads push frames straight into the channel layer while the
// reactor thread reads the peer's bytes and flushes what the socket could
// not take at once. The peer must see every frame whole and in each
// sender's order.
TEST(SessionThreaded, SendersAndTheReactorShareTheSendBufferWithoutInterleaving) {
  TLoopbackPair pair = MakeLoopbackPair();
  // Small socket buffers, so that much of what is sent waits in the send
  // buffer for the reactor to flush.
  int sendBuffer = 8192;
  int receiveBuffer = 65536;
  setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
  setsockopt(pair.server, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  // As the library's own connects do; without it small writes wait for
  // delayed acknowledgements.
  int on = 1;
  setsockopt(pair.client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));

  TOutcome outcome;
  CCallback callback(&outcome);
  CSelectReactor reactor;
  CTestSession* session = new CTestSession(&reactor, new CTcpChannel(pair.client), &outcome);
  session->SetSessionCallback(&callback);
  reactor.RegisterIO(session);
  ASSERT_TRUE(reactor.Create());
  CChannelProtocol* layer = session->GetChannelProtocol();

  std::atomic<int> pushed(0);
  std::vector<std::thread> senders;
  long expected = 0;
  for (unsigned char tag = 1; tag <= 2; tag++) {
    for (int i = 0; i < kFramesPerSender; i++) expected += 9 + (i * 37 + tag * 11) % 3000;
    senders.emplace_back([layer, tag, &pushed] {
      CPackage package;
      package.ConstructAllocate(9 + 3000, 0);
      for (int i = 0; i < kFramesPerSender; i++) {
        std::string frame = MakeFrame(tag, i, (i * 37 + tag * 11) % 3000);
        memcpy(package.Allocate(static_cast<int>(frame.size())), frame.data(), frame.size());
        layer->Push(&package, nullptr);
        pushed++;
      }
    });
  }
  std::thread peerWriter([&pair] {
    std::string chunk(kPeerChunkSize, 'p');
    for (int i = 0; i < kPeerChunks; i++) WriteAll(pair.server, chunk.data(), chunk.size());
  });

  // The peer starts reading while the senders are still at it.
  while (pushed.load() < kFramesPerSender) std::this_thread::yield();
  std::string received(expected, '\0');
  bool complete = ReadExactly(pair.server, &received[0], received.size());
  for (std::thread& sender : senders) sender.join();
  peerWriter.join();
  ASSERT_TRUE(complete);

  unsigned next[3] = {0, 0, 0};
  size_t at = 0;
  while (at + 9 <= received.size()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&received[at]);
    unsigned char tag = p[0];
    ASSERT_TRUE(tag == 1 || tag == 2) << "at " << at;
    ASSERT_EQ(Big32(p + 1), next[tag]) << "at " << at;
    unsigned length = Big32(p + 5);
    ASSERT_LE(at + 9 + length, received.size());
    ASSERT_EQ(received.compare(at + 9, length, std::string(length, static_cast<char>(tag))), 0) << "at " << at;
    next[tag]++;
    at += 9 + length;
  }
  EXPECT_EQ(at, received.size());
  EXPECT_EQ(next[1], static_cast<unsigned>(kFramesPerSender));
  EXPECT_EQ(next[2], static_cast<unsigned>(kFramesPerSender));

  // The peer leaves: the reactor reads the close, the callback hears 0x1001
  // and the session deletes itself afterwards.
  close(pair.server);
  {
    std::unique_lock<std::mutex> guard(outcome.lock);
    outcome.changed.wait_for(guard, std::chrono::seconds(10), [&outcome] { return outcome.deleted; });
    EXPECT_TRUE(outcome.deleted);
    EXPECT_EQ(outcome.reasons, (std::vector<int>{EVENT_CHANNEL_READ_ERROR}));
    EXPECT_EQ(outcome.bytesRead, static_cast<long>(kPeerChunks * kPeerChunkSize));
  }
  reactor.Stop(0);
  reactor.Join();
}

// A channel that is never served.
class CIdleChannel : public CChannel {
 public:
  CIdleChannel() : CChannel(CT_STREAM, 1000) {}

 protected:
  int ReadImp(int, char*) override { return 0; }
  int WriteImp(int, char*) override { return 0; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override { return false; }
  bool CheckConnectionImp() override { return true; }
};

// Every API object and receiver has a reactor thread of its own, and each
// may create sessions at the same moment as another.
TEST(SessionThreaded, SessionsCreatedOnSeveralThreadsGetDistinctIds) {
  const int kThreads = 4;
  const int kSessionsPerThread = 2000;
  std::vector<std::vector<unsigned>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kSessionsPerThread; i++) {
        CSession* session = new CSession(nullptr, new CIdleChannel, 64);
        ids[t].push_back(session->GetSessionID());
        delete session;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::vector<unsigned> all;
  for (const std::vector<unsigned>& some : ids) all.insert(all.end(), some.begin(), some.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace
