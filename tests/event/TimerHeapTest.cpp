// Timers driven with a made-up millisecond clock on a reactor whose thread
// is not started.
#include "event/TimerHeap.h"

#include <gtest/gtest.h>

#include <vector>

#include "event/EventHandler.h"
#include "event/SelectReactor.h"

namespace {

class ClockedReactor : public CSelectReactor {
 public:
  CTimerHeap* Heap() { return static_cast<CTimerHeap*>(m_pTimerQueue); }
  // Expire at base + ms.
  void At(unsigned int ms) { Heap()->Expire(m_base + ms); }
  void Rebase(unsigned int base) {
    delete m_pTimerQueue;
    m_pTimerQueue = new CTimerHeap(base);
    m_base = base;
  }
  unsigned int m_base = 0;
};

struct Fired {
  int id;
  unsigned int at;  // heap time when fired
  bool operator==(const Fired& o) const { return id == o.id && at == o.at; }
};

class TimerProbe : public CEventHandler {
 public:
  explicit TimerProbe(ClockedReactor* reactor) : CEventHandler(reactor), m_clock(reactor) {}
  void OnTimer(int id) override {
    fired.push_back({id, m_clock->Heap()->GetCurrentTime()});
    if (id == killOnFire) KillTimer(id);
    if (id == resetOnFire) SetTimer(id, resetInterval);
  }
  std::vector<Fired> fired;
  int killOnFire = -1;
  int resetOnFire = -1;
  int resetInterval = 0;

 private:
  ClockedReactor* m_clock;
};

class TimerHeapTest : public testing::Test {
 protected:
  void SetUp() override { m_reactor.Rebase(1000000); }
  ClockedReactor m_reactor;
};

TEST_F(TimerHeapTest, SetTimerReplacesAndKillTimerZeroRemovesAll) {
  TimerProbe probe(&m_reactor);
  probe.SetTimer(1, 100);
  probe.SetTimer(1, 100);
  m_reactor.At(100);
  EXPECT_EQ(probe.fired, (std::vector<Fired>{{1, 100}}));

  probe.SetTimer(2, 10);
  probe.SetTimer(3, 20);
  probe.KillTimer(0);
  m_reactor.At(1000);
  EXPECT_EQ(probe.fired.size(), 1u);
}

TEST_F(TimerHeapTest, DueTimersFireInExpiryOrderAndRearmFromTheMomentTheyFire) {
  TimerProbe probe(&m_reactor);
  probe.SetTimer(30, 30);
  probe.SetTimer(10, 10);
  probe.SetTimer(20, 20);
  m_reactor.At(5);
  EXPECT_TRUE(probe.fired.empty());
  m_reactor.At(30);  // late for 10 and 20
  EXPECT_EQ(probe.fired, (std::vector<Fired>{{10, 30}, {20, 30}, {30, 30}}));
  probe.fired.clear();
  m_reactor.At(39);
  EXPECT_TRUE(probe.fired.empty());  // 10 counts from 30, not from 20
  m_reactor.At(40);
  EXPECT_EQ(probe.fired, (std::vector<Fired>{{10, 40}}));
}

TEST_F(TimerHeapTest, HandlerMayKillOrResetItsTimerWhileItFires) {
  TimerProbe probe(&m_reactor);
  probe.killOnFire = 1;
  probe.resetOnFire = 2;
  probe.resetInterval = 50;
  probe.SetTimer(1, 10);
  probe.SetTimer(2, 20);
  for (unsigned int t = 10; t <= 200; t += 10) m_reactor.At(t);
  // 1 fires once; 2 fires at 20, then every 50 from the reset.
  EXPECT_EQ(probe.fired, (std::vector<Fired>{{1, 10}, {2, 20}, {2, 70}, {2, 120}, {2, 170}}));
}

TEST_F(TimerHeapTest, TimersKeepTheirIntervalsAcrossTheDailyRebaseAndTheClockWrap) {
  // The millisecond clock wraps at 32 bits about every 49 days.
  m_reactor.Rebase(0xFFFFFF00u);
  TimerProbe probe(&m_reactor);
  probe.SetTimer(1, 1000);
  unsigned int steps = 86400000u / 1000u + 5;
  for (unsigned int k = 1; k <= steps; k++) m_reactor.At(k * 1000u);
  EXPECT_EQ(probe.fired.size(), steps);
  EXPECT_NE(m_reactor.Heap()->GetBase(), 0xFFFFFF00u);  // it was re-based
  EXPECT_LT(m_reactor.Heap()->GetCurrentTime(), 86400000u);

  // Overdue when the heap is re-based: it fires in that same pass.
  m_reactor.Rebase(0xFFFFFF00u);
  TimerProbe late(&m_reactor);
  late.SetTimer(7, 1000);
  m_reactor.At(86400000u + 500);
  EXPECT_EQ(late.fired, (std::vector<Fired>{{7, 0}}));
  m_reactor.At(86400000u + 1499);
  EXPECT_EQ(late.fired.size(), 1u);
  m_reactor.At(86400000u + 1500);
  EXPECT_EQ(late.fired.size(), 2u);
}

TEST_F(TimerHeapTest, DestroyedHandlerNeverFires) {
  TimerProbe* probe = new TimerProbe(&m_reactor);
  probe->SetTimer(1, 10);
  delete probe;
  TimerProbe other(&m_reactor);
  other.SetTimer(1, 20);
  m_reactor.At(20);  // would call into freed memory if the node survived
  EXPECT_EQ(other.fired.size(), 1u);
  EXPECT_FALSE(m_reactor.Heap()->CheckExpire(0));
}

}  // namespace
