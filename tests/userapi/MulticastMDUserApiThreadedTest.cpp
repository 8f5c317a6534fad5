// The multicast receiver of an API object on a test front: the front
// announces a group on loopback, a source sends to it.
#include <arpa/inet.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "network/Channel.h"
#include "qbndata/QbnCodec.h"
#include "support/ApiFixture.h"
#include "support/JoinRelease.h"
#include "support/LockedCaptureLogger.h"
#include "support/Loopback.h"
#include "support/MulticastSender.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/QuarnQbncUserApiImplBase.h"
#include "userapi/VethNamespace.h"

using namespace ZVKGlobal;
using mdtext::DepthText;
using mdtext::ForQuoteText;

namespace {

const unsigned kTidGroupInfo = 0x3012;
const unsigned kTidChannelReady = 0x3013;

front::TPackage GroupInfo(const CQBNMulticastGroupInfoField& group) {
  front::TPackage p;
  p.tid = kTidGroupInfo;
  p.body = front::RecordField(CQBNMulticastGroupInfoField::m_Describe, &group);
  return p;
}

CQuarnQbncSpecificInstrumentField Instrument(const char* instrument) {
  CQuarnQbncSpecificInstrumentField r;
  memset(&r, 0, sizeof(r));
  strncpy(r.InstrumentID, instrument, sizeof(r.InstrumentID) - 1);
  return r;
}

class CMarketDataSpi : public CRecordingSpi {
 public:
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    Record(std::string("Depth ") + record->InstrumentID);
    depth++;
  }
  void OnRtnForQuoteRsp(CQuarnQbncForQuoteRspField* record) override {
    Record(std::string("ForQuote ") + record->ForQuoteSysID);
    if (onForQuote) onForQuote();
  }
  // Run on the receiver's thread after a for-quote record is recorded; set
  // before the object starts.
  std::function<void()> onForQuote;
  // Depth records delivered, counted once they are recorded, so a test
  // that waits for the count reads every record.
  std::atomic<size_t> depth{0};
};

// A channel over a socket the test owns, for announcements made directly.
class CSocketChannel : public CChannel {
 public:
  explicit CSocketChannel(int fd) : CChannel(CT_DATAGRAM, fd) {}

 protected:
  int ReadImp(int, char*) override { return 0; }
  int WriteImp(int length, char*) override { return length; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override { return false; }
  bool CheckConnectionImp() override { return true; }
};

// A datagram socket bound to an address this host need not have.
int BoundAnywhere(const char* address) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, IPPROTO_IP, IP_FREEBIND, &on, sizeof(on));
  sockaddr_in local;
  memset(&local, 0, sizeof(local));
  local.sin_family = AF_INET;
  inet_pton(AF_INET, address, &local.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::atomic<int> g_socketFailures{0};
std::atomic<int> g_ioctlFailures{0};
int FailingSocket(int domain, int type, int protocol) {
  if (g_socketFailures.fetch_sub(1) > 0) {
    errno = EMFILE;
    return -1;
  }
  return socket(domain, type, protocol);
}
int FailingIoctl(int fd, unsigned long request, int* value) {
  int left = g_ioctlFailures.fetch_sub(1);
  // An interruption first, which is repeated at once, then real failures.
  if (left > 0) {
    errno = (left % 2 == 1) ? EINTR : EIO;
    return -1;
  }
  return ioctl(fd, request, value);
}

class MulticastMDUserApiThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sender.IsReady());
    f.Create(&spi, true, true);
    receiver = static_cast<CQuarnQbncUserApiImplBase*>(f.api)->GetMulticastMDUserApi();
    ASSERT_NE(receiver, nullptr);
  }
  void TearDown() override { f.Release(); }
  bool Start() {
    f.api->Init();
    return spi.WaitFor("OnFrontConnected") && f.front.WaitForAccepted(1);
  }
  size_t ReadyNotices() {
    size_t n = 0;
    for (const front::TPackage& p : f.front.Packages()) n += p.tid == kTidChannelReady ? 1 : 0;
    return n;
  }
  // The source sends heartbeats, as a live one does, until the front has
  // heard of count ready notices.
  bool WaitReady(size_t count) {
    for (int waited = 0; waited < kWaitMs; waited += 10) {
      if (!sender.Send(std::string("\0\0", 2))) return false;
      size_t packages = f.front.Packages().size();
      f.front.WaitForPackages(packages + 1, 10);
      if (ReadyNotices() >= count) return true;
    }
    return false;
  }
  CQBNMulticastGroupInfoField LastReadyGroup() {
    CQBNMulticastGroupInfoField group;
    memset(&group, 0, sizeof(group));
    for (const front::TPackage& p : f.front.Packages()) {
      if (p.tid != kTidChannelReady) continue;
      CPackage package;
      std::string body = p.body;
      package.SetData(&body[0], static_cast<int>(body.size()));
      GetSingleRecordField<CQBNMulticastGroupInfoField>(&package, &group);
    }
    return group;
  }

  CLockedCaptureLogger log;
  CApiFixture f;
  CMulticastSender sender;
  CMarketDataSpi spi;
  CMulticastMDUserApiImplBase* receiver = nullptr;
};

TEST_F(MulticastMDUserApiThreaded, AnnouncedGroupDeliversAsSubscribedUntilTheSessionGoes) {
  ASSERT_TRUE(Start());
  CQuarnQbncSpecificInstrumentField x = Instrument("X001");
  CQuarnQbncSpecificInstrumentField y = Instrument("Y002");
  EXPECT_EQ(f.api->SubscribeMarketData(&x, 1), 0);
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  CQBNMulticastGroupInfoField ready = LastReadyGroup();
  EXPECT_STREQ(ready.GroupIP, "239.255.18.1");
  EXPECT_EQ(ready.GroupPort, sender.GetPort());
  EXPECT_STREQ(ready.SourceIP, "127.0.0.1");

  ASSERT_TRUE(sender.SendFromForeign(DepthText("X001", "EX1")));
  ASSERT_TRUE(sender.Send(DepthText("Y002", "EX1")));
  ASSERT_TRUE(sender.Send(DepthText("X001", "EX1")));
  ASSERT_TRUE(sender.Send(ForQuoteText("X001", "EX1", "Q1")));
  ASSERT_TRUE(spi.WaitFor("ForQuote Q1"));
  EXPECT_EQ(spi.Count("Depth X001"), 1u);
  EXPECT_EQ(spi.Count("Depth Y002"), 0u);

  // The session goes: the flags go with it, the keys stay.
  f.front.Close();
  ASSERT_TRUE(spi.WaitFor("OnFrontDisconnected 4097"));
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected", 2) && f.front.WaitForAccepted(2));
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(2));
  EXPECT_EQ(f.api->SubscribeMarketData(&y, 1), 0);
  ASSERT_TRUE(sender.Send(DepthText("X001", "EX1")));
  ASSERT_TRUE(sender.Send(DepthText("Y002", "EX1")));
  ASSERT_TRUE(spi.WaitFor("Depth Y002"));
  EXPECT_EQ(spi.Count("Depth X001"), 1u);
}

// Released from a callback on the multicast receiver's thread while the
// main thread waits in Join: Join returns 1 once the object is gone.
TEST_F(MulticastMDUserApiThreaded, ReleaseFromAReceiverCallbackEndsJoin) {
  CQuarnQbncUserApi* api = f.api;
  std::atomic<bool> released(false);
  spi.onForQuote = [&] {
    if (!released.exchange(true)) api->Release();
  };
  ASSERT_TRUE(Start());
  CQuarnQbncSpecificInstrumentField x = Instrument("X001");
  EXPECT_EQ(api->SubscribeMarketData(&x, 1), 0);
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  f.api = nullptr;
  receiver = nullptr;
  CQuarnQbncUserApiImplBase* impl = static_cast<CQuarnQbncUserApiImplBase*>(api);
  std::vector<int> results;
  ASSERT_TRUE(JoinWhileReleased(
      1, [api] { return api->Join(); }, [impl] { return impl->GetJoinWaiters(); },
      [&] { EXPECT_TRUE(sender.Send(ForQuoteText("X001", "EX1", "Q1"))); }, &results));
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_TRUE(released.load());
}

TEST_F(MulticastMDUserApiThreaded, AReadyGroupStaysOnItsInterface) {
  receiver->SetInterfaces({"127.0.0.1", "127.0.0.2"});
  // Long enough for the first datagram to beat the join's watchdog as a
  // rule.
  const int kJoinWaitMs = 250;
  receiver->SetJoinTimes(kJoinWaitMs, 20);
  ASSERT_TRUE(Start());
  CQuarnQbncSpecificInstrumentField x = Instrument("X001");
  EXPECT_EQ(f.api->SubscribeMarketData(&x, 1), 0);
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  // Whatever a slow start tried before the channel was ready, nothing
  // more is tried once it is.
  size_t joins = log.Count("Current Interface [");
  // The group keeps sending past the watchdog's time; every record comes
  // in on the same socket.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * kJoinWaitMs);
  size_t sent = 0;
  do {
    ASSERT_TRUE(sender.Send(DepthText("X001", "EX1")));
    sent++;
    ASSERT_TRUE(spi.WaitUntil([&] { return spi.depth.load() >= sent; })) << sent;
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_EQ(ReadyNotices(), 1u);
  EXPECT_EQ(log.Count("Current Interface ["), joins) << log.Text();
}

TEST_F(MulticastMDUserApiThreaded, TcpUpdatesAndGroupRecordsOfOneInstrumentMeetInItsCachedRecord) {
  ASSERT_TRUE(Start());
  CQuarnQbncSpecificInstrumentField x = Instrument("X001");
  EXPECT_EQ(f.api->SubscribeMarketData(&x, 1), 0);
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  CQBNMarketDataUpdateTimeField header;
  memset(&header, 0, sizeof(header));
  strcpy(header.InstrumentID, "X001");
  strcpy(header.UpdateTime, "09:30:01");
  CQBNMarketDataLastMatchField match;
  memset(&match, 0, sizeof(match));
  // Each round puts one update on each path, the API reactor's and the
  // receiver's, and both are handled at once.
  for (size_t round = 1; round <= 100; round++) {
    match.LastPrice = 5000.0 + static_cast<double>(round);
    front::TPackage update;
    update.tid = 0xF103;
    update.body = front::RecordField(CQBNMarketDataUpdateTimeField::m_Describe, &header) +
                  front::RecordField(CQBNMarketDataLastMatchField::m_Describe, &match);
    ASSERT_TRUE(f.front.SendPackage(update));
    ASSERT_TRUE(sender.Send(DepthText("X001", "EX1", 6000.0 + static_cast<double>(round))));
    ASSERT_TRUE(spi.WaitUntil([&] { return spi.depth.load() >= 2 * round; })) << round;
  }
  EXPECT_EQ(spi.Count("Depth X001"), 200u);
}

TEST_F(MulticastMDUserApiThreaded, SubscriptionsFilterEvenWithoutASession) {
  CQuarnQbncSpecificInstrumentField x = Instrument("X001");
  // No session yet: not sent, but the filter has it.
  EXPECT_EQ(f.api->SubscribeMarketData(&x, 1), -1);
  EXPECT_TRUE(receiver->PassesFilter("X001", "EX1"));
  EXPECT_EQ(f.api->SubscribeForQuoteRsp(&x, 1), -1);
  EXPECT_EQ(f.api->UnSubscribeMarketData(&x, 1), -1);
  EXPECT_FALSE(receiver->PassesFilter("X001", "EX1"));
  CQuarnQbncExchangeField exchange;
  memset(&exchange, 0, sizeof(exchange));
  strcpy(exchange.ExchangeID, "EX1");
  EXPECT_EQ(f.api->SubscribeMarketDataByExchange(&exchange, 1), -1);
  EXPECT_TRUE(receiver->PassesFilter("Z", "EX1"));
  EXPECT_EQ(f.api->UnSubscribeMarketDataByExchange(&exchange, 1), -1);
  EXPECT_FALSE(receiver->PassesFilter("Z", "EX1"));
}

TEST_F(MulticastMDUserApiThreaded, BadAnnouncementIsRefusedAndTheNextOneJoins) {
  ASSERT_TRUE(Start());
  CQBNMulticastGroupInfoField bad = sender.Group();
  strcpy(bad.GroupIP, "10.1.2.3");
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(bad)));
  CQBNMulticastGroupInfoField noPort = sender.Group();
  noPort.GroupPort = 0;
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(noPort)));
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  EXPECT_EQ(log.Count("Multicast group announcement refused"), 2u) << log.Text();
  EXPECT_EQ(log.Count("Current Interface [127.0.0.1]"), 1u);
  EXPECT_STREQ(LastReadyGroup().GroupIP, "239.255.18.1");
}

TEST_F(MulticastMDUserApiThreaded, RefusedMembershipGoesOnAndTheAddressOutlivesTheChannel) {
  receiver->SetInterfaces({"127.0.0.1"});
  ASSERT_TRUE(Start());
  // The announcing session sits on an address no interface has: its
  // membership is refused (ENODEV) and the next interface is tried. The
  // channel is gone before the receiver's thread joins.
  int fd = BoundAnywhere("10.255.255.1");
  ASSERT_GE(fd, 0);
  CSocketChannel* channel = new CSocketChannel(fd);
  CQBNMulticastGroupInfoField group = sender.Group();
  receiver->NotifyGroupStatus(&group, channel);
  delete channel;
  close(fd);
  ASSERT_TRUE(WaitReady(1));
  std::string text = log.Text();
  size_t refused = text.find("Current Interface [10.255.255.1]");
  size_t joined = text.find("Current Interface [127.0.0.1]");
  ASSERT_NE(refused, std::string::npos) << text;
  ASSERT_NE(joined, std::string::npos) << text;
  EXPECT_LT(refused, joined);
}

TEST_F(MulticastMDUserApiThreaded, SilentGroupIsTriedOnEveryInterfaceInTurn) {
  receiver->SetInterfaces({"127.0.0.2", "127.0.0.1"});
  receiver->SetJoinTimes(20, 20);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  // The session's own interface first, then the rest, a pause, again.
  ASSERT_TRUE(log.WaitFor("Current Interface [", 5));
  std::string text = log.Text();
  std::vector<std::string> tried;
  for (size_t at = text.find("Current Interface ["); at != std::string::npos && tried.size() < 5;
       at = text.find("Current Interface [", at + 1)) {
    size_t end = text.find(']', at);
    tried.push_back(text.substr(at + 19, end - at - 19));
  }
  EXPECT_EQ(tried, (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.2", "127.0.0.1"}));
  EXPECT_EQ(ReadyNotices(), 0u);
}

TEST_F(MulticastMDUserApiThreaded, FailedSocketCallsAreLoggedAndRetried) {
  g_socketFailures = 2;
  g_ioctlFailures = 3;
  receiver->SetSystemCalls(FailingSocket, FailingIoctl);
  receiver->SetJoinTimes(kWaitMs, 20);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  ASSERT_TRUE(WaitReady(1));
  EXPECT_EQ(log.Count("Create Socket Failed\n"), 2u);
  // The interruption is repeated at once; the failure is retried later.
  EXPECT_EQ(log.Count("Can not set FIONBIO for socket\n"), 1u);
  EXPECT_EQ(log.Count("Current Interface [127.0.0.1]"), 1u);
}

TEST_F(MulticastMDUserApiThreaded, FailedBindGoesOnToTheNextInterface) {
  // A socket on the group's address and port without SO_REUSEADDR makes
  // every bind of the receiver fail while it stands.
  int blocker = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in at;
  memset(&at, 0, sizeof(at));
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<uint16_t>(sender.GetPort()));
  inet_pton(AF_INET, "239.255.18.1", &at.sin_addr);
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&at), sizeof(at)), 0);
  receiver->SetInterfaces({"127.0.0.2"});
  receiver->SetJoinTimes(kWaitMs, 20);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  // Both interfaces, then again after the pause.
  ASSERT_TRUE(log.WaitFor("Bind Local Interface Failed\n", 3));
  close(blocker);
  ASSERT_TRUE(WaitReady(1));
  EXPECT_EQ(log.Count("Current Interface ["), 1u);
}

TEST_F(MulticastMDUserApiThreaded, ReceiverMadeForANameServersFrontStartsAtOnce) {
  f.Release();
  CLoopbackListener nameServer;
  f.api = CQuarnQbncUserApi::CreateQbncUserApi(f.FlowPath().c_str(), true, true);
  f.api->RegisterSpi(&spi);
  std::string location = nameServer.Location();
  f.api->RegisterNameServer(&location[0]);
  f.api->Init();
  EXPECT_EQ(static_cast<CQuarnQbncUserApiImplBase*>(f.api)->GetMulticastMDUserApi(), nullptr);
  // The front arrives with the reply, after Init: its receiver is made then.
  int exchange = nameServer.Accept();
  ASSERT_GE(exchange, 0);
  ASSERT_TRUE(WriteLoopbackFrontReply(exchange, f.front.GetPort()));
  ASSERT_TRUE(spi.WaitFor("OnFrontConnected") && f.front.WaitForAccepted(1));
  ASSERT_TRUE(f.front.SendPackage(GroupInfo(sender.Group())));
  EXPECT_TRUE(WaitReady(1));
  close(exchange);
}

// In a namespace of its own: loopback and a veth pair, the session on the
// second veth address. A child process; reports through its exit code.
int InterfaceOrderChild(int report, bool) {
  // The system's order, whatever it is, after the session's address.
  std::vector<std::string> listed = CMulticastMDUserApiImplBase::ListInterfaces();
  std::vector<std::string> order = {vethnamespace::kEnds[1].address};
  for (const std::string& address : listed) {
    if (address != vethnamespace::kEnds[1].address) order.push_back(address);
  }
  if (listed.size() != 3 || order.size() != 3) {
    std::string text = "listed:";
    for (const std::string& a : listed) text += " " + a;
    vethnamespace::Say(report, text);
    return 1;
  }
  CLockedCaptureLogger log;
  CMulticastMDUserApiImplBase* receiver = new CMulticastMDUserApiImplBase(new CSelectReactor, nullptr);
  receiver->SetJoinTimes(20, 20);
  receiver->Init();
  int fd = BoundAnywhere(vethnamespace::kEnds[1].address);
  CSocketChannel channel(fd);
  CQBNMulticastGroupInfoField group;
  memset(&group, 0, sizeof(group));
  strcpy(group.GroupIP, "239.255.18.1");
  group.GroupPort = 47018;
  strcpy(group.SourceIP, vethnamespace::kEnds[0].address);
  receiver->NotifyGroupStatus(&group, &channel);
  bool seen = log.WaitFor("Current Interface [", 4);
  receiver->Release();
  close(fd);
  std::string text = log.Text();
  std::string wanted;
  for (const std::string& address : order) wanted += "Current Interface [" + address + "]\n";
  wanted += "Current Interface [" + order[0] + "]\n";
  if (!seen || text.compare(0, wanted.size(), wanted) != 0) {
    vethnamespace::Say(report, "tried: " + text);
    return 1;
  }
  return 0;
}

TEST(MulticastInterfaceOrderThreaded, TheSessionsInterfaceComesFirstThenTheSystemsOrder) {
  QBNC_RUN_IN_VETH_NAMESPACE(InterfaceOrderChild);
}

}  // namespace
