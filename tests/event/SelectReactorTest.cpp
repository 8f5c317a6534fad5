// IO passes driven by hand on a reactor whose thread is not started.
#include "event/SelectReactor.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <type_traits>

#include "event/EventHandler.h"

namespace {

class IOProbe : public CEventHandler {
 public:
  IOProbe(CReactor* reactor, int readId, int writeId)
      : CEventHandler(reactor), readId(readId), writeId(writeId) {}
  void GetIds(int* r, int* w) override {
    *r = readId;
    *w = writeId;
  }
  int HandleInput() override {
    inputs++;
    if (removeOnInput != nullptr) m_pReactor->RemoveIO(removeOnInput);
    return 0;
  }
  int HandleOutput() override {
    outputs++;
    return 0;
  }
  int readId;
  int writeId;
  int inputs = 0;
  int outputs = 0;
  CEventHandler* removeOnInput = nullptr;
};

class SelectReactorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(pipe(m_pipe), 0); }
  void TearDown() override {
    close(m_pipe[0]);
    close(m_pipe[1]);
  }
  int m_pipe[2];
  CSelectReactor m_reactor;
};

TEST_F(SelectReactorTest, NegativeIdsAreServedOnlyInPassesWithAReadyDescriptor) {
  IOProbe socket(&m_reactor, m_pipe[0], 0);
  IOProbe always(&m_reactor, -1, -1);
  m_reactor.RegisterIO(&socket);
  m_reactor.RegisterIO(&always);

  m_reactor.DispatchIOs();  // nothing readable
  EXPECT_EQ(socket.inputs, 0);
  EXPECT_EQ(always.inputs, 0);

  ASSERT_EQ(write(m_pipe[1], "x", 1), 1);
  m_reactor.DispatchIOs();
  EXPECT_EQ(socket.inputs, 1);
  EXPECT_EQ(always.inputs, 1);
  EXPECT_EQ(always.outputs, 1);
  EXPECT_EQ(socket.outputs, 0);
}

TEST_F(SelectReactorTest, WriteReadinessAndSharedDescriptor) {
  // One descriptor asked for both: writable, not readable.
  IOProbe both(&m_reactor, m_pipe[1], m_pipe[1]);
  m_reactor.RegisterIO(&both);
  m_reactor.DispatchIOs();
  EXPECT_EQ(both.inputs, 0);
  EXPECT_EQ(both.outputs, 1);
}

TEST_F(SelectReactorTest, HandlerRemovedDuringThePassGetsNoFurtherCall) {
  IOProbe first(&m_reactor, m_pipe[0], 0);
  IOProbe second(&m_reactor, m_pipe[0], m_pipe[1]);
  first.removeOnInput = &second;
  m_reactor.RegisterIO(&first);
  m_reactor.RegisterIO(&second);
  ASSERT_EQ(write(m_pipe[1], "x", 1), 1);
  m_reactor.DispatchIOs();
  m_reactor.DispatchIOs();
  EXPECT_EQ(first.inputs, 2);
  EXPECT_EQ(second.inputs, 0);
  EXPECT_EQ(second.outputs, 0);

  // A handler that removes itself is not asked for output afterwards.
  IOProbe self(&m_reactor, m_pipe[0], m_pipe[1]);
  self.removeOnInput = &self;
  m_reactor.RegisterIO(&self);
  m_reactor.DispatchIOs();
  EXPECT_EQ(self.inputs, 1);
  EXPECT_EQ(self.outputs, 0);
}

TEST_F(SelectReactorTest, ClosedDescriptorDoesNotStopTheOthers) {
  int spare[2];
  ASSERT_EQ(pipe(spare), 0);
  close(spare[0]);
  close(spare[1]);
  IOProbe stale(&m_reactor, spare[0], 0);
  IOProbe live(&m_reactor, m_pipe[0], 0);
  m_reactor.RegisterIO(&stale);
  m_reactor.RegisterIO(&live);
  ASSERT_EQ(write(m_pipe[1], "x", 1), 1);
  m_reactor.DispatchIOs();
  EXPECT_EQ(stale.inputs, 0);
  EXPECT_EQ(live.inputs, 1);
}

// Shows the wake descriptor that a pass waits on.
class CWakeReactor : public CSelectReactor {
 public:
  bool WakeReadable() {
    pollfd wake = {GetWakeId(), POLLIN, 0};
    return poll(&wake, 1, 0) == 1 && (wake.revents & POLLIN) != 0;
  }
};

// Every notice after the reactor took the last one wakes it again: one a
// pass takes must not swallow the next.
TEST(SelectReactorWake, ANoticeAfterThePassTookTheLastWakesAgain) {
  CWakeReactor reactor;
  EXPECT_FALSE(reactor.WakeReadable());
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(reactor.Notify());
    EXPECT_TRUE(reactor.WakeReadable());
    EXPECT_TRUE(reactor.Notify());  // a burst costs one wake-up
    reactor.DispatchIOs();
    EXPECT_FALSE(reactor.WakeReadable());
  }
}

}  // namespace

// The socket set-up object of the reactor's unit exists from load time;
// making and dropping another leaves open sockets working.
TEST(SocketInit, ExistsFromLoadAndItsLifeChangesNothing) {
  static_assert(std::is_same<decltype(_SOCKET_INIT), CSocketInit>::value, "the set-up object");
  const volatile void* made = &_SOCKET_INIT;
  EXPECT_NE(made, nullptr);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  { CSocketInit another; }
  ASSERT_EQ(write(pair[0], "ok", 2), 2);
  char text[2];
  EXPECT_EQ(read(pair[1], text, 2), 2);
  EXPECT_EQ(std::string(text, 2), "ok");
  close(pair[0]);
  close(pair[1]);
}
