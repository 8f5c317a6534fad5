// The multicast receiver driven on the test's thread: its own thread never
// runs, the test joins it to a group on loopback, sends and lets it read.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/Deadline.h"
#include "support/LockedCaptureLogger.h"
#include "support/MulticastSender.h"
#include "support/TempDir.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/QuarnQbncUserApiImpl.h"

using namespace ZVKGlobal;
using mdtext::DepthText;
using mdtext::ForQuoteText;

namespace {

CQuarnQbncSpecificInstrumentField Instrument(const char* instrument, const char* exchange) {
  CQuarnQbncSpecificInstrumentField r;
  memset(&r, 0, sizeof(r));
  strncpy(r.InstrumentID, instrument, sizeof(r.InstrumentID));
  strncpy(r.ExchangeID, exchange, sizeof(r.ExchangeID));
  return r;
}

CQuarnQbncExchangeField Exchange(const char* exchange) {
  CQuarnQbncExchangeField r;
  memset(&r, 0, sizeof(r));
  strncpy(r.ExchangeID, exchange, sizeof(r.ExchangeID));
  return r;
}

// Records the deliveries, and whether the cache could be read from inside
// the callback: it cannot while the receiver holds the cache lock.
class CDeliverySpi : public CQuarnQbncUserSpi {
 public:
  // The expected lists carry no " uncached" suffix. So this test requires each delivered record to
  // already be in the engine's storage, and the receiver must not be holding the market data lock
  // while it calls back.
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    CLockGuard<CMutex> guard(engine->GetMarketDataLock());
    bool cached = engine->GetDepthMarketDataStorage().Find(record->InstrumentID) != nullptr;
    depth.push_back(std::string(record->InstrumentID) + "/" + record->ExchangeID + (cached ? "" : " uncached"));
  }
  void OnRtnForQuoteRsp(CQuarnQbncForQuoteRspField* record) override {
    quotes.push_back(std::string(record->ForQuoteSysID) + "/" + record->ExchangeID);
  }
  std::vector<std::string> depth;
  std::vector<std::string> quotes;
  CQuarnQbncUserApiImplBase* engine = nullptr;
};

class MulticastMDReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sender.IsReady());
    // The engine gets its own select reactor and a temp-dir prefix. spi.engine is set before
    // RegisterSpi because the callback dereferences it. The receiver is built last over the
    // engine, so records it takes in are merged into the engine's storage.
    engine = new CQuarnQbncUserApiImpl(dir.Prefix().c_str(), new CSelectReactor, false, false);
    spi.engine = engine;
    engine->RegisterSpi(&spi);
    receiver = new CMulticastMDUserApiImplBase(new CSelectReactor, engine);
  }
  void TearDown() override {
    // The receiver is released before the engine it was built over.
    receiver->Release();
    engine->Release();
  }
  // GetIds reports the receiver's socket; 0 means none, as before JoinGroup and after the group
  // goes down.
  int Socket() {
    int readId = 0;
    int writeId = 0;
    receiver->GetIds(&readId, &writeId);
    return readId;
  }
  // Sends from the source (or the foreign socket) and has the receiver
  // take the datagram once it is there.
  void Deliver(const std::string& bytes, bool foreign = false) {
    ASSERT_TRUE(foreign ? sender.SendFromForeign(bytes) : sender.Send(bytes));
    // Waits up to kWaitMs for the datagram to be readable, so HandleInput, run on the test's
    // thread, finds it there and reads it.
    pollfd fd{Socket(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, kWaitMs), 1);
    receiver->HandleInput();
  }

  CLockedCaptureLogger log;
  CTempDir dir;
  CMulticastSender sender;
  CQuarnQbncUserApiImplBase* engine = nullptr;
  CDeliverySpi spi;
  CMulticastMDUserApiImplBase* receiver = nullptr;
};

TEST_F(MulticastMDReceiver, FirstDatagramMarksReadyThenRecordsPassTheFilters) {
  CQuarnQbncSpecificInstrumentField instruments[] = {Instrument("X001", ""), Instrument("Y002", "EX2")};
  receiver->SubscribeMarketData(instruments, 2);
  CQuarnQbncExchangeField exchanges[] = {Exchange("EX3")};
  receiver->SubscribeMarketDataByExchange(exchanges, 1);
  // No socket exists until a group is joined.
  EXPECT_EQ(Socket(), 0);
  ASSERT_TRUE(receiver->JoinGroup(sender.Group(), "127.0.0.1"));
  ASSERT_GT(Socket(), 0);

  // The first datagram, a depth record, only shows that the group works.
  Deliver(DepthText("X001", "EX1", 1));
  EXPECT_TRUE(spi.depth.empty());
  // X001 was subscribed with an empty exchange, so it passes on any exchange. Y002 passes only on
  // EX2, Z003 only through the EX3 exchange subscription, and W004 not at all.
  Deliver(DepthText("X001", "EX1"));
  Deliver(DepthText("Y002", "EX1"));
  Deliver(DepthText("Y002", "EX2"));
  Deliver(DepthText("Z003", "EX3"));
  Deliver(DepthText("W004", "EX4"));
  // The same record sent from the foreign socket is dropped, because it did not come from the
  // announced source.
  Deliver(DepthText("X001", "EX1"), true);
  // Two raw bytes, a cut-off record and a record padded by 3000 spaces each produce no delivery.
  Deliver(std::string("\x01\x02", 2));
  Deliver("`1^CUT^5210^");
  Deliver(DepthText("X001", "EX1") + std::string(3000, ' '));
  // Q1 passes because X001 matches on any exchange. Q2 fails the filter, and Q3 comes from the
  // foreign socket.
  Deliver(ForQuoteText("X001", "EX9", "Q1"));
  Deliver(ForQuoteText("W004", "EX4", "Q2"));
  Deliver(ForQuoteText("X001", "EX9", "Q3"), true);

  EXPECT_EQ(spi.depth, (std::vector<std::string>{"X001/EX1", "Y002/EX2", "Z003/EX3"}));
  EXPECT_EQ(spi.quotes, (std::vector<std::string>{"Q1/EX9"}));
  // Not delivered, but merged all the same.
  CLockGuard<CMutex> guard(engine->GetMarketDataLock());
  // W004 failed the filter, yet its record is still cached.
  EXPECT_NE(engine->GetDepthMarketDataStorage().Find("W004"), nullptr);
  // Across all these datagrams, exactly one heartbeat receipt is logged.
  EXPECT_EQ(log.Count("Heartbeat Receive[MulticastHeartBeat]\n"), 1u);
}

TEST_F(MulticastMDReceiver, FiltersFollowSubscriptionsAndGroupDownClearsThem) {
  CQuarnQbncSpecificInstrumentField both[] = {Instrument("A1", ""), Instrument("B2", "EX2")};
  CQuarnQbncExchangeField exchanges[] = {Exchange("EX3")};
  receiver->SubscribeMarketData(both, 2);
  // Subscribing A1 again reuses its key rather than adding a second one, so the single unsubscribe
  // below is enough to stop it.
  receiver->SubscribeMarketData(both, 1);
  receiver->SubscribeMarketDataByExchange(exchanges, 1);
  // An unsubscribe of an unknown instrument only adds a cleared key.
  CQuarnQbncSpecificInstrumentField unknown[] = {Instrument("C3", "")};
  receiver->UnSubscribeMarketData(unknown, 1);
  // A null list with a nonzero count leaves every filter as it was; the cases below still pass.
  receiver->SubscribeMarketData(nullptr, 3);

  struct {
    const char* instrument;
    const char* exchange;
    bool passes;
  } cases[] = {
      {"A1", "", true},     {"A1", "EX1", true},  {"A1", "EX2", true}, {"B2", "EX2", true},
      {"B2", "EX1", false}, {"B2", "", false},    {"Z9", "EX3", true}, {"Z9", "EX4", false},
      {"C3", "", false},    {"C3", "EX1", false}, {"A", "EX1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(receiver->PassesFilter(c.instrument, c.exchange), c.passes) << c.instrument << "/" << c.exchange;
  }

  // Subscribed twice, one key: one unsubscribe stops it.
  receiver->UnSubscribeMarketData(both, 1);
  EXPECT_FALSE(receiver->PassesFilter("A1", "EX1"));
  receiver->UnSubscribeMarketDataByExchange(exchanges, 1);
  EXPECT_FALSE(receiver->PassesFilter("Z9", "EX3"));

  receiver->SubscribeMarketData(both, 2);
  receiver->SubscribeMarketDataByExchange(exchanges, 1);
  ASSERT_TRUE(receiver->JoinGroup(sender.Group(), "127.0.0.1"));
  // The group going down clears the instrument and exchange subscriptions and closes the socket.
  receiver->HandleEvent(EVENT_MULTICAST_GROUP_DOWN, 0, nullptr);
  EXPECT_FALSE(receiver->PassesFilter("A1", "EX1"));
  EXPECT_FALSE(receiver->PassesFilter("B2", "EX2"));
  EXPECT_FALSE(receiver->PassesFilter("Z9", "EX3"));
  // No socket: nothing for the reactor to wait on, and input does nothing.
  EXPECT_EQ(Socket(), 0);
  EXPECT_EQ(receiver->HandleInput(), 0);
}

TEST_F(MulticastMDReceiver, ReceiveBufferCappedByTheSystemIsLogged) {
  std::ifstream limit("/proc/sys/net/core/rmem_max");
  long max = 0;
  // The limit is capped at 2^28 so that max * 4 stays within int: 4 * 2^28 = 2^30, which is below
  // 2^31.
  if (!(limit >> max) || max <= 0 || max > (1L << 28)) GTEST_SKIP() << "no readable receive buffer limit";
  // Four times the system maximum can never be granted in full, so the join must log the cap.
  receiver->SetReceiveBufferSize(static_cast<int>(max * 4));
  ASSERT_TRUE(receiver->JoinGroup(sender.Group(), "127.0.0.1"));
  EXPECT_TRUE(log.Contains("the system caps the " + std::to_string(max * 4) + " asked for")) << log.Text();
}

TEST(MulticastGroupInfo, AnnouncementsAreChecked) {
  struct {
    const char* group;
    int port;
    const char* source;
    bool valid;
  } cases[] = {
      {"239.255.18.1", 5001, "10.0.0.7", true},
      {"224.0.0.1", 1, "127.0.0.1", true},
      {"239.255.255.255", 65535, "192.168.1.1", true},
      {"10.1.2.3", 5001, "10.0.0.7", false},
      {"240.0.0.1", 5001, "10.0.0.7", false},
      {"239.1.2", 5001, "10.0.0.7", false},
      {"", 5001, "10.0.0.7", false},
      {"239.255.18.1", 0, "10.0.0.7", false},
      {"239.255.18.1", 65536, "10.0.0.7", false},
      {"239.255.18.1", -1, "10.0.0.7", false},
      {"239.255.18.1", 5001, "", false},
      {"239.255.18.1", 5001, "host.example", false},
      {"239.255.18.1", 5001, "0.0.0.0", false},
      {"239.255.18.1", 5001, "239.255.18.2", false},
  };
  for (const auto& c : cases) {
    CQBNMulticastGroupInfoField info;
    memset(&info, 0, sizeof(info));
    strcpy(info.GroupIP, c.group);
    info.GroupPort = c.port;
    strcpy(info.SourceIP, c.source);
    const char* reason = nullptr;
    EXPECT_EQ(CMulticastMDUserApiImplBase::CheckGroupInfo(&info, &reason), c.valid)
        << c.group << ":" << c.port << " from " << c.source;
    if (!c.valid) {
      EXPECT_NE(reason, nullptr);
    }
  }
  // Addresses that fill their whole member, without a terminator, are
  // refused rather than read past.
  CQBNMulticastGroupInfoField full;
  // Filling the record with '1' leaves GroupIP and SourceIP unterminated. GroupPort is then reset
  // to a valid value so that only the strings can cause the refusal.
  memset(&full, '1', sizeof(full));
  full.GroupPort = 5001;
  const char* reason = nullptr;
  EXPECT_FALSE(CMulticastMDUserApiImplBase::CheckGroupInfo(&full, &reason));
}

TEST(MulticastInterfaces, TheSystemListHoldsLoopback) {
  // ListInterfaces returns dotted addresses, and the loopback one must be among them.
  std::vector<std::string> interfaces = CMulticastMDUserApiImplBase::ListInterfaces();
  EXPECT_NE(std::find(interfaces.begin(), interfaces.end(), "127.0.0.1"), interfaces.end());
}

}  // namespace
