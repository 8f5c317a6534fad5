#include "ptopudpchannelprotocol/PTOPUdpHeartBeatProtocol.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "channelprotocol/ChannelProtocol.h"
#include "event/SelectReactor.h"
#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "support/Loopback.h"

namespace {

// A reactor that never runs, whose clock the test sets and whose queued
// events the test delivers.
class CClockReactor : public CSelectReactor {
 public:
  void SetSeconds(unsigned int seconds) { m_nClockSeconds.store(seconds); }
  void Deliver() { DeliverEvents(); }
};

// Records what reaches the layer above the heartbeat layer.
class CRecordingLayer : public CProtocol {
 public:
  explicit CRecordingLayer(CReactor* reactor) : CProtocol(reactor, 0, nullptr, nullptr) {}
  int HandlePackage(CPackage* package, CProtocol*) override {
    received.push_back(std::string(package->Address(), package->Length()));
    return 0;
  }
  std::vector<std::string> received;
};

class CRecordingSession : public CPTOPUdpHeartBeatSession {
 public:
  CRecordingSession(CReactor* reactor, CChannel* channel, bool* deleted)
      : CPTOPUdpHeartBeatSession(reactor, channel), m_pDeleted(deleted) {}
  ~CRecordingSession() override { *m_pDeleted = true; }

 private:
  bool* m_pDeleted;
};

class CReasonCallback : public CPTOPUdpSessionCallback {
 public:
  void OnSessionConnected(CPTOPUdpSession*) override {}
  void OnSessionDisconnected(CPTOPUdpSession*, int reason) override { reasons.push_back(reason); }
  void OnSessionWarning(CPTOPUdpSession*, int, int) override {}
  std::vector<int> reasons;
};

// A heartbeat session on a UDP channel to a bound peer socket, with a
// recording layer above it under active id 1.
class PTOPUdpHeartBeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_nPeer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = LoopbackAddress(0);
    ASSERT_EQ(bind(m_nPeer, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(m_nPeer, reinterpret_cast<sockaddr*>(&address), &length);
    std::string location = "udpp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    CServiceName name(location.c_str());
    CChannel* channel = CNetworkFactory::GetInstance()->CreateChannel(&name);
    ASSERT_NE(channel, nullptr);
    reactor.SetSeconds(1000);
    session = new CRecordingSession(&reactor, channel, &deleted);
    session->SetSessionCallback(&callback);
    upper = new CRecordingLayer(&reactor);
    upper->AttachLower(session->GetHeartBeatProtocol(), 1);
    // The channel's first write gives its socket a port the peer can send to.
    char hello[] = "hello";
    ASSERT_EQ(channel->Write(5, hello), 5);
    m_nSessionPort = ReceivedFromSession().second;
  }
  void TearDown() override {
    delete upper;
    if (!deleted) delete session;
    close(m_nPeer);
  }
  void SendToSession(const std::string& bytes) {
    sockaddr_in to = LoopbackAddress(m_nSessionPort);
    ASSERT_EQ(sendto(m_nPeer, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
              static_cast<ssize_t>(bytes.size()));
    pollfd wait{session->GetChannel()->GetId(), POLLIN, 0};
    ASSERT_EQ(poll(&wait, 1, 5000), 1);
    session->HandleInput();
  }
  // The next datagram the peer holds and its source port; empty when none
  // is waiting.
  std::pair<std::string, int> ReceivedFromSession(int timeout = 5000) {
    pollfd wait{m_nPeer, POLLIN, 0};
    if (poll(&wait, 1, timeout) != 1) return {"", 0};
    char buffer[2048];
    sockaddr_in source;
    socklen_t length = sizeof(source);
    ssize_t n = recvfrom(m_nPeer, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&source), &length);
    return {std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), ntohs(source.sin_port)};
  }

  CClockReactor reactor;
  CRecordingSession* session = nullptr;
  CRecordingLayer* upper = nullptr;
  CReasonCallback callback;
  bool deleted = false;
  int m_nPeer = -1;
  int m_nSessionPort = 0;
};

TEST_F(PTOPUdpHeartBeatTest, TwoByteDatagramsAreHeartbeatsAndTheRestGoesUp) {
  for (const char* bytes : {"`~", "xy", "\xFF\xFF"}) SendToSession(bytes);
  EXPECT_TRUE(upper->received.empty());
  for (const char* bytes : {"a", "abc", "`1^X001^~"}) SendToSession(bytes);
  EXPECT_EQ(upper->received, (std::vector<std::string>{"a", "abc", "`1^X001^~"}));
}

// Receives what the heartbeat layer hands to its default callback.
class CRecordingCallback : public CProtocolCallback {
 public:
  int HandlePackage(CPackage* package, CProtocol* from) override {
    received.push_back(std::string(package->Address(), package->Length()));
    layers.push_back(from);
    return result;
  }
  std::vector<std::string> received;
  std::vector<CProtocol*> layers;
  int result = 0;
};

// With a default callback set, a heartbeat goes to it (and only there);
// everything else still goes to the layer above.
TEST_F(PTOPUdpHeartBeatTest, HeartbeatsGoToTheDefaultCallbackWhenOneIsSet) {
  CPTOPUdpHeartBeatProtocol* layer = session->GetHeartBeatProtocol();
  CRecordingCallback callback;
  layer->RegisterUpperHandler(&callback);
  SendToSession("`~");
  SendToSession("xy");
  SendToSession("abc");
  EXPECT_EQ(callback.received, (std::vector<std::string>{"`~", "xy"}));
  EXPECT_EQ(callback.layers, (std::vector<CProtocol*>{layer, layer}));
  EXPECT_EQ(upper->received, (std::vector<std::string>{"abc"}));
  // Its result is the layer's.
  CPTOPUdpHeartBeatPackage beat;
  beat.ConstructAllocate(16, 0);
  beat.MakePTOPUdpHeartBeatPackage();
  callback.result = 7;
  EXPECT_EQ(layer->Pop(&beat), 7);
  layer->RegisterUpperHandler(nullptr);
  EXPECT_EQ(layer->Pop(&beat), 0);
  EXPECT_EQ(callback.received.size(), 3u);
}

TEST_F(PTOPUdpHeartBeatTest, QuietSessionSendsOneHeartbeatPerCheck) {
  CPTOPUdpHeartBeatProtocol* layer = session->GetHeartBeatProtocol();
  layer->EnableHeartbeat(true);
  layer->EnableHeartbeat(true);
  EXPECT_TRUE(layer->IsHeartbeatEnabled());

  // Four seconds are not quiet enough; five are.
  reactor.SetSeconds(1004);
  layer->OnTimer(TIMER_UDP_HEARTBEAT);
  reactor.SetSeconds(1005);
  layer->OnTimer(TIMER_UDP_HEARTBEAT);
  std::pair<std::string, int> beat = ReceivedFromSession();
  EXPECT_EQ(beat.first, "`~");
  EXPECT_EQ(beat.second, m_nSessionPort);
  EXPECT_EQ(ReceivedFromSession(0).first, "");

  // What the peer sends counts as activity: no heartbeat follows.
  reactor.SetSeconds(1009);
  SendToSession("`~");
  reactor.SetSeconds(1010);
  layer->OnTimer(TIMER_UDP_HEARTBEAT);
  EXPECT_EQ(ReceivedFromSession(0).first, "");
  reactor.SetSeconds(1014);
  layer->OnTimer(TIMER_UDP_HEARTBEAT);
  EXPECT_EQ(ReceivedFromSession().first, "`~");
}

TEST_F(PTOPUdpHeartBeatTest, EmptyDatagramEndsTheSessionWhichDeletesItselfLater) {
  SendToSession("");
  // Still standing after its own input chain has returned.
  EXPECT_TRUE(session->IsDisconnected());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(callback.reasons, (std::vector<int>{EVENT_CHANNEL_READ_ERROR}));
  session->Disconnect(0);
  EXPECT_EQ(callback.reasons.size(), 1u);
  // The layer above would otherwise outlive the one it stands on.
  delete upper;
  upper = nullptr;
  reactor.Deliver();
  EXPECT_TRUE(deleted);
}

}  // namespace
