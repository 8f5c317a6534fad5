/*
 * Checks that CListenCtrl hands each channel its server accepts to OnConnected and returns that
 * result, returns -1 once Accept yields null, reports the server's id for reading and 0 for
 * writing, and deletes its server when it is destroyed. CUdpListenCtrl instead reports its one
 * channel's id and hands that same channel on at each input.
 */
#include "network/ListenCtrl.h"

#include <gtest/gtest.h>

#include <vector>

#include "network/Channel.h"
#include "network/ServerBase.h"

namespace {

class CIdleChannel : public CChannel {
 public:
  // The fd becomes the channel id, so GetIds shows whose id is reported.
  explicit CIdleChannel(int fd) : CChannel(CT_DATAGRAM, fd) {}

 protected:
  int ReadImp(int, char*) override { return 0; }
  int WriteImp(int, char*) override { return 0; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override { return false; }
  bool CheckConnectionImp() override { return true; }
};

// Hands out the channels it was given, then nothing.
class CQueueServer : public CServerBase {
 public:
  CQueueServer(std::vector<CChannel*> channels, bool* deleted)
      : CServerBase(nullptr), m_channels(channels), m_pDeleted(deleted) {}
  // The flag is read after the listener's scope ends, which shows that the listener deleted its
  // server.
  ~CQueueServer() override { *m_pDeleted = true; }
  CChannel* Accept(int) override {
    if (m_channels.empty()) return nullptr;
    CChannel* channel = m_channels.front();
    m_channels.erase(m_channels.begin());
    return channel;
  }
  int GetId() override { return 77; }

 private:
  std::vector<CChannel*> m_channels;
  bool* m_pDeleted;
};

template <class Base>
class CCollector : public Base {
 public:
  // There is no reactor; the tests call GetIds and HandleInput directly.
  CCollector(CServerBase* server) : Base(nullptr, server) {}
  int OnConnected(CChannel* channel) override {
    channels.push_back(channel);
    // 5 is an arbitrary value that shows HandleInput passing on OnConnected's result.
    return 5;
  }
  std::vector<CChannel*> channels;
};

TEST(ListenCtrlTest, HandsEveryAcceptedChannelOn) {
  bool deleted = false;
  CIdleChannel first(10), second(11);
  {
    CCollector<CListenCtrl> listen(new CQueueServer({&first, &second}, &deleted));
    int readId = 0, writeId = -1;
    listen.GetIds(&readId, &writeId);
    EXPECT_EQ(readId, 77);
    EXPECT_EQ(writeId, 0);
    EXPECT_EQ(listen.HandleInput(), 5);
    EXPECT_EQ(listen.HandleInput(), 5);
    // The queue is empty, so Accept yields null, HandleInput returns -1 and no channel is added.
    EXPECT_EQ(listen.HandleInput(), -1);
    EXPECT_EQ(listen.channels, (std::vector<CChannel*>{&first, &second}));
  }
  EXPECT_TRUE(deleted);
}

TEST(ListenCtrlTest, DatagramListenerKeepsItsOneChannel) {
  bool deleted = false;
  CIdleChannel* shared = new CIdleChannel(12);
  {
    CCollector<CUdpListenCtrl> listen(new CQueueServer({shared}, &deleted));
    int readId = 0, writeId = -1;
    listen.GetIds(&readId, &writeId);
    // The channel's id (12) is reported, not the server's 77, and before any input has been
    // handled.
    EXPECT_EQ(readId, 12);
    EXPECT_EQ(writeId, 0);
    listen.HandleInput();
    listen.HandleInput();
    // The one datagram channel is handed on at each input; the queue held it only once.
    EXPECT_EQ(listen.channels, (std::vector<CChannel*>{shared, shared}));
  }
  EXPECT_TRUE(deleted);
}

}  // namespace
