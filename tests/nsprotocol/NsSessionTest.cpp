#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event/SelectReactor.h"
#include "nsprotocol/NsSession.h"
#include "support/ScriptedChannel.h"

namespace {

class CRecordingHandler : public CNsSessionCallback {
 public:
  void OnNsSessionDisconnected(int reason) override { reasons.push_back(reason); }
  int HandlePackage(CNsPackage* package, CNsSession* session) override {
    pieces.emplace_back(package->Address(), package->Length());
    lastSession = session;
    return 0;
  }
  std::vector<int> reasons;
  std::vector<std::string> pieces;
  CNsSession* lastSession = nullptr;
};

class NsSession : public ::testing::Test {
 protected:
  NsSession() : channel(new CScriptedStreamChannel()), session(new CNsSession(&reactor, channel)) {}
  ~NsSession() override { delete session; }

  CSelectReactor reactor;  // never started
  CScriptedStreamChannel* channel;
  CNsSession* session;
  CRecordingHandler handler;
};

// The request goes out as it is, with nothing around it.
TEST_F(NsSession, SendsTheBytesUnchanged) {
  const std::string bytes("\x00\x01\xff user info", 13);
  CNsPackage package;
  package.ConstructAllocate(4096, 0);
  memcpy(package.Allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
  EXPECT_EQ(session->Send(&package), 0);
  EXPECT_EQ(channel->written, bytes);
}

// Every delivery reaches the handler whole, with the session; without a
// handler it is consumed and dropped.
TEST_F(NsSession, DeliveriesReachTheHandler) {
  channel->input = {std::string("\x02\x01\x0a", 3)};
  EXPECT_EQ(session->HandleInput(), 0);
  session->RegisterHandler(&handler);
  channel->input = {std::string("\x00\x00\x01\xb8\x0b", 5)};
  EXPECT_EQ(session->HandleInput(), 0);
  EXPECT_EQ(handler.pieces, std::vector<std::string>{std::string("\x00\x00\x01\xb8\x0b", 5)});
  EXPECT_EQ(handler.lastSession, session);
}

// The handler hears of the end once, with the reason, before the channel
// is closed; nothing reaches it afterwards.
TEST_F(NsSession, DisconnectTellsTheHandlerOnce) {
  struct TCase {
    bool peerCloses;
    int reason;
  } cases[] = {{false, 0}, {true, EVENT_CHANNEL_READ_ERROR}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.reason);
    delete session;
    handler.reasons.clear();
    channel = new CScriptedStreamChannel();
    session = new CNsSession(&reactor, channel);
    session->RegisterHandler(&handler);
    if (c.peerCloses) {
      channel->closedPeer = true;
      session->HandleInput();
    } else {
      session->Disconnect(0);
    }
    session->Disconnect(5);
    EXPECT_EQ(handler.reasons, std::vector<int>{c.reason});
    EXPECT_TRUE(session->IsDisconnected());
    EXPECT_EQ(channel->disconnects, 1);
    EXPECT_EQ(session->GetHandler(), nullptr);
  }
}

}  // namespace
