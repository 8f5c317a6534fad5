#include "channelprotocol/Session.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "support/Loopback.h"
#include "support/ScriptedChannel.h"
#include "tcpnetwork/TcpChannel.h"

namespace {

using CScriptedChannel = CScriptedStreamChannel;

// Takes every byte the channel layer offers, or refuses while `refusals`
// lasts, and keeps what it was offered.
class CUpperLayer : public CProtocol {
 public:
  explicit CUpperLayer(CProtocol* lower) : CProtocol(nullptr, 0, nullptr, nullptr) { AttachLower(lower, 0); }
  int HandlePackage(CPackage* package, CProtocol*) override {
    if (package->Length() == 0) return 0;
    offered.emplace_back(package->Address(), package->Length());
    if (refusals > 0) {
      refusals--;
      return -1;
    }
    taken.append(package->Address(), package->Length());
    package->Pop(package->Length());
    return 0;
  }
  std::vector<std::string> offered;
  std::string taken;
  int refusals = 0;
};

class CRecordingCallback : public CSessionCallback {
 public:
  void OnSessionConnected(CSession*) override {}
  void OnSessionDisconnected(CSession* session, int reason) override {
    reasons.push_back(reason);
    idAtDisconnect = session->GetSessionID();
  }
  void OnSessionWarning(CSession*, int, int) override {}
  std::vector<int> reasons;
  unsigned idAtDisconnect = 0;
};

std::string Bytes(int length, int seed) {
  std::string bytes(length, '\0');
  for (int i = 0; i < length; i++) bytes[i] = static_cast<char>((seed * 131 + i * 7) & 0xFF);
  return bytes;
}

int PushBytes(CChannelProtocol* layer, const std::string& bytes) {
  CPackage package;
  package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
  memcpy(package.Allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
  return layer->Push(&package, nullptr);
}

// A session without a reactor over a scripted channel: events run at once,
// and the test deletes the session itself (its delete event has nowhere
// to go).
class SessionTest : public testing::Test {
 protected:
  void Make(TChannelType type = CT_STREAM, int bufferSize = 4358) {
    m_channel = new CScriptedChannel(type);
    m_session = new CSession(nullptr, m_channel, bufferSize);
    m_session->SetSessionCallback(&m_callback);
    m_layer = m_session->GetChannelProtocol();
  }
  void TearDown() override { delete m_session; }

  CScriptedChannel* m_channel = nullptr;
  CSession* m_session = nullptr;
  CChannelProtocol* m_layer = nullptr;
  CRecordingCallback m_callback;
};

TEST_F(SessionTest, QueuesWhatTheChannelCannotTakeAndFlushesItInBoundedWrites) {
  Make();
  int readId = -1, writeId = -1;
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(readId, 1000);
  EXPECT_EQ(writeId, 0);

  // Nothing can be written now: frames of up to a block are still taken.
  m_channel->allowance = 0;
  std::string sent;
  for (int i = 0; i < 9; i++) {
    std::string frame = Bytes(i == 0 ? 20000 : 10000, i);
    EXPECT_EQ(PushBytes(m_layer, frame), 0);
    sent += frame;
  }
  EXPECT_TRUE(m_session->IsChannelWriteBusy());
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(writeId, 1000);

  // A flush makes at most 8 writes of at most 8192 bytes, none across a
  // block of the send buffer.
  m_channel->allowance = 1 << 30;
  m_channel->writes.clear();
  EXPECT_EQ(m_layer->Flush(), 0);
  EXPECT_EQ(m_channel->writes, (std::vector<int>{8192, 8192, 3616, 8192, 8192, 3616, 8192, 8192}));
  // A short write ends the flush.
  m_channel->allowance = 100;
  m_channel->writes.clear();
  m_session->HandleOutput();
  EXPECT_EQ(m_channel->writes, (std::vector<int>{100}));
  m_channel->allowance = 1 << 30;
  for (int i = 0; i < 10 && m_session->IsChannelWriteBusy(); i++) m_layer->OnTimer(1);
  EXPECT_FALSE(m_session->IsChannelWriteBusy());
  EXPECT_EQ(m_channel->written, sent);
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(writeId, 0);
  EXPECT_TRUE(m_callback.reasons.empty());
}

// A frame pushed while nothing waits goes to the socket in one write; what
// the socket leaves of it waits, and later frames wait behind it, in order.
TEST_F(SessionTest, WhatASocketLeavesOfAFrameIsSentBeforeTheFramesAfterIt) {
  Make();
  std::string first = Bytes(1000, 1);
  EXPECT_EQ(PushBytes(m_layer, first), 0);
  EXPECT_EQ(m_channel->writes, (std::vector<int>{1000}));
  EXPECT_FALSE(m_session->IsChannelWriteBusy());

  m_channel->allowance = 300;
  m_channel->writes.clear();
  std::string second = Bytes(1000, 2);
  std::string third = Bytes(500, 3);
  EXPECT_EQ(PushBytes(m_layer, second), 0);
  EXPECT_TRUE(m_session->IsChannelWriteBusy());
  // Queued behind the rest of the second: written from the queue.
  EXPECT_EQ(PushBytes(m_layer, third), 0);
  EXPECT_EQ(m_channel->writes, (std::vector<int>{300, 300}));
  int readId = -1, writeId = -1;
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(writeId, 1000);

  m_channel->allowance = 1 << 30;
  EXPECT_EQ(m_layer->Flush(), 0);
  EXPECT_FALSE(m_session->IsChannelWriteBusy());
  EXPECT_EQ(m_channel->written, first + second + third);
  EXPECT_TRUE(m_callback.reasons.empty());
}

TEST_F(SessionTest, AFailedWriteIsReportedByTheNextFlush) {
  Make();
  m_channel->allowance = -1;
  // The pusher may be an application thread: no event from here.
  EXPECT_EQ(PushBytes(m_layer, "frame"), 0);
  EXPECT_TRUE(m_callback.reasons.empty());
  EXPECT_LT(m_layer->Flush(), 0);
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{EVENT_CHANNEL_WRITE_ERROR}));
  EXPECT_EQ(m_callback.idAtDisconnect, m_session->GetSessionID());
  EXPECT_EQ(m_channel->disconnects, 1);
  int readId = -1, writeId = -1;
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(readId, 0);
  EXPECT_EQ(writeId, 0);
}

TEST_F(SessionTest, OrderlyDisconnectWritesQueuedBytesFirstAndHappensOnce) {
  Make();
  m_channel->allowance = 0;
  PushBytes(m_layer, "queued");
  m_channel->allowance = 1 << 30;
  m_session->Disconnect(0);
  EXPECT_EQ(m_channel->written, "queued");
  EXPECT_EQ(m_channel->disconnects, 1);
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{0}));
  // A second notice would make the owner drop the session twice and queue
  // a second delete.
  m_session->Disconnect(0x2001);
  m_session->HandleEvent(EVENT_CHANNEL_READ_ERROR, 0, nullptr);
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{0}));
}

TEST_F(SessionTest, FailureDisconnectClosesWithoutWriting) {
  Make();
  m_channel->allowance = 0;
  PushBytes(m_layer, "queued");
  m_channel->allowance = 1 << 30;
  m_session->Disconnect(0x2001);
  EXPECT_EQ(m_channel->written, "");
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{0x2001}));
  // An orderly disconnect whose flush fails ends as a write error.
  CSession* other = new CSession(nullptr, new CScriptedChannel, 4096);
  CRecordingCallback callback;
  other->SetSessionCallback(&callback);
  static_cast<CScriptedChannel*>(other->GetChannel())->allowance = 0;
  PushBytes(other->GetChannelProtocol(), "x");
  static_cast<CScriptedChannel*>(other->GetChannel())->allowance = -1;
  other->Disconnect(0);
  EXPECT_EQ(callback.reasons, (std::vector<int>{EVENT_CHANNEL_WRITE_ERROR}));
  delete other;
}

TEST_F(SessionTest, DatagramChannelsWriteWholeFramesOrFail) {
  Make(CT_DATAGRAM, 64);
  EXPECT_EQ(PushBytes(m_layer, "datagram"), 0);
  m_channel->allowance = 3;
  EXPECT_EQ(PushBytes(m_layer, "datagram"), -1);
  EXPECT_FALSE(m_session->IsChannelWriteBusy());
  EXPECT_EQ(m_channel->written, "datagramdat");

  // Each read replaces the window.
  CUpperLayer upper(m_layer);
  upper.refusals = 1;
  m_channel->input = {"one", "two"};
  m_session->HandleInput();
  m_session->HandleInput();
  EXPECT_EQ(upper.offered, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(upper.taken, "two");
}

TEST_F(SessionTest, OneReadinessTakesEveryByteTheTransportHolds) {
  // Far more than the 8 passes of one read can carry through a small
  // buffer: without another readiness of the socket they must still come.
  Make(CT_STREAM, 1000);
  CUpperLayer upper(m_layer);
  std::string held = Bytes(20000, 5);
  m_channel->input = {held};
  m_channel->inputPending = true;
  EXPECT_EQ(m_session->HandleInput(), 0);
  EXPECT_EQ(upper.taken, held);
}

TEST_F(SessionTest, ReadSuspensionHidesOnlyTheReadId) {
  Make();
  m_session->SuspendRead(true);
  m_channel->allowance = 0;
  PushBytes(m_layer, "x");
  int readId = -1, writeId = -1;
  m_session->GetIds(&readId, &writeId);
  EXPECT_EQ(readId, 0);
  EXPECT_EQ(writeId, 1000);
}

// A pass reads until a read finds nothing, at most eight times; what is
// left is read in the next pass (on a socket, the next poll reports it).
TEST_F(SessionTest, AReadPassEndsAtTheFirstEmptyReadAndTakesEveryChunkBeforeIt) {
  struct TCase {
    int chunks;
    int readsFirstPass;
    int readsSecondPass;
  };
  const TCase cases[] = {{0, 1, 1}, {1, 2, 1}, {3, 4, 1}, {8, 8, 1}, {10, 8, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.chunks);
    Make();
    CUpperLayer* upper = new CUpperLayer(m_layer);
    std::string sent;
    for (int i = 0; i < c.chunks; i++) {
      m_channel->input.push_back(Bytes(5, i));
      sent += Bytes(5, i);
    }
    EXPECT_EQ(m_session->HandleInput(), 0);
    EXPECT_EQ(m_channel->reads, c.readsFirstPass);
    EXPECT_EQ(m_session->HandleInput(), 0);
    EXPECT_EQ(m_channel->reads, c.readsFirstPass + c.readsSecondPass);
    EXPECT_EQ(upper->taken, sent);
    delete upper;
    delete m_session;
    m_session = nullptr;
  }
}

// A TCP channel that counts its reads.
class CCountingTcpChannel : public CTcpChannel {
 public:
  explicit CCountingTcpChannel(int fd) : CTcpChannel(fd) {}
  int reads = 0;

 protected:
  int ReadImp(int size, char* buffer) override {
    reads++;
    return CTcpChannel::ReadImp(size, buffer);
  }
};

// On a socket, a read that gives less than there was room for took all
// there was: the pass ends without a read that would find nothing. A full
// read goes on.
TEST(SessionSocketReadTest, AShortReadOfASocketEndsThePass) {
  struct TCase {
    int sent;
    int readsInPass;
  };
  const int kBuffer = 64;
  const TCase cases[] = {{10, 1}, {kBuffer, 2}, {kBuffer + 36, 2}, {2 * kBuffer + 1, 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sent);
    TLoopbackPair pair = MakeLoopbackPair();
    ASSERT_GE(pair.server, 0);
    CCountingTcpChannel* channel = new CCountingTcpChannel(pair.client);
    CSession session(nullptr, channel, kBuffer);
    CUpperLayer upper(session.GetChannelProtocol());
    std::string sent = Bytes(c.sent, c.sent);
    ASSERT_TRUE(WriteAll(pair.server, sent.data(), sent.size()));
    // Every byte is in the socket before the pass.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      int queued = 0;
      ASSERT_EQ(ioctl(pair.client, FIONREAD, &queued), 0);
      if (queued >= c.sent) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::yield();
    }
    EXPECT_EQ(session.HandleInput(), 0);
    EXPECT_EQ(channel->reads, c.readsInPass);
    EXPECT_EQ(upper.taken, sent);
    close(pair.server);
  }
}

TEST(SessionIdTest, CountsUpBehindTheTimeInTheHighBits) {
  unsigned before = static_cast<unsigned>(time(nullptr));
  CSession first(nullptr, new CScriptedChannel, 64);
  unsigned base = g_dwSessionIDBase;
  CSession second(nullptr, new CScriptedChannel, 64);
  unsigned after = static_cast<unsigned>(time(nullptr));
  EXPECT_EQ(g_dwSessionIDBase, base + 1);
  unsigned id = second.GetSessionID();
  EXPECT_TRUE(id == (before << 16) + base + 1 || id == (after << 16) + base + 1) << id;
  EXPECT_EQ((second.GetSessionID() - first.GetSessionID()) & 0xFFFF, 1u);
}

TEST(SessionLogTest, RefusesANameThatDoesNotFitAndLogsToOneThatDoes) {
  CSession session(nullptr, new CScriptedChannel, 64);
  std::string longPath = "/tmp/" + std::string(600, 'p');
  EXPECT_FALSE(session.OpenChannelLogFile(longPath.c_str(), "s"));
  EXPECT_EQ(session.GetChannel()->GetLogFile(), nullptr);

  char directory[] = "/tmp/qbnc_slog_XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string prefix = std::string(directory) + "/";
  ASSERT_TRUE(session.OpenChannelLogFile(prefix.c_str(), "front"));
  session.CloseChannelLogFile();
  EXPECT_EQ(session.GetChannel()->GetLogFile(), nullptr);
  std::string file = prefix + "front.slog";
  FILE* log = fopen(file.c_str(), "rb");
  ASSERT_NE(log, nullptr);
  unsigned char header[16];
  ASSERT_EQ(fread(header, 1, sizeof(header), log), sizeof(header));
  EXPECT_EQ(header[11], 0);  // the remote-name record
  fclose(log);
  unlink(file.c_str());
  rmdir(directory);
}

void MakeWithoutChannel() {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CSession session(nullptr, nullptr, 64);
}

TEST(SessionDeathTest, RefusesANullChannel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(MakeWithoutChannel(),
               "DesignError:CJVWControl can't use NULL channel in line 18 of file channelprotocol/Session");
}

void WaitReadable(int fd) {
  struct pollfd wait = {fd, POLLIN, 0};
  poll(&wait, 1, 10000);
}

// A session over a real loopback TCP connection, served by hand.
class TcpSessionTest : public testing::Test {
 protected:
  void Make(int bufferSize) {
    TLoopbackPair pair = MakeLoopbackPair();
    m_peer = pair.server;
    m_session = new CSession(nullptr, new CTcpChannel(pair.client), bufferSize);
    m_session->SetSessionCallback(&m_callback);
    m_upper = new CUpperLayer(m_session->GetChannelProtocol());
  }
  void TearDown() override {
    delete m_upper;
    delete m_session;
    if (m_peer >= 0) close(m_peer);
  }
  void Send(const std::string& bytes) {
    ASSERT_TRUE(WriteAll(m_peer, bytes.data(), bytes.size()));
    WaitReadable(m_session->GetChannel()->GetId());
  }

  int m_peer = -1;
  CSession* m_session = nullptr;
  CUpperLayer* m_upper = nullptr;
  CRecordingCallback m_callback;
};

TEST_F(TcpSessionTest, OffersRefusedBytesAgainAndEndsWith1001WhenThePeerCloses) {
  Make(4358);
  m_upper->refusals = 1;
  Send("abcd");
  EXPECT_EQ(m_session->HandleInput(), -1);
  Send("ef");
  EXPECT_EQ(m_session->HandleInput(), 0);
  EXPECT_EQ(m_upper->offered, (std::vector<std::string>{"abcd", "abcdef"}));
  EXPECT_EQ(m_upper->taken, "abcdef");
  EXPECT_TRUE(m_callback.reasons.empty());

  close(m_peer);
  m_peer = -1;
  WaitReadable(m_session->GetChannel()->GetId());
  EXPECT_EQ(m_session->HandleInput(), -1);
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{EVENT_CHANNEL_READ_ERROR}));
  EXPECT_FALSE(m_session->GetChannel()->IsConnected());
}

TEST_F(TcpSessionTest, AReceiveBufferFullOfRefusedBytesEndsTheSession) {
  Make(16);
  m_upper->refusals = 1000;
  Send(std::string(10, 'a'));
  m_session->HandleInput();
  Send(std::string(10, 'b'));
  m_session->HandleInput();
  // The buffer holds 16 bytes and the peer's last 4 wait in the socket.
  EXPECT_EQ(m_upper->offered.back(), std::string(10, 'a') + std::string(6, 'b'));
  EXPECT_TRUE(m_callback.reasons.empty());
  EXPECT_EQ(m_session->HandleInput(), -1);
  EXPECT_EQ(m_callback.reasons, (std::vector<int>{EVENT_CHANNEL_READ_ERROR}));
}

}  // namespace
