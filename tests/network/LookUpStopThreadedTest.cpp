// Host look-ups against a name server that never answers, so that each one
// lasts the resolver's whole time-out: once the API or a connect step is
// stopped, no further look-up starts, and a stop waits at most for the one
// under way. Each test runs in a child with a network and mount namespace
// of its own, where no query leaves the machine.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "network/ConnectWait.h"
#include "ptopudpchannelprotocol/PTOPUdpSessionFactory.h"
#include "event/SelectReactor.h"
#include "socksnetwork/Socks.h"
#include "support/SilentResolver.h"
#include "support/TempDir.h"
#include "userapi/VethNamespace.h"

namespace {

// Long enough that a stop asked for just after a query came always finds
// that look-up still under way, however busy the machine.
const int kLookUpSeconds = 5;
const int kQueryWaitMs = 30000;

// Runs body in a child with the silent name server, which answers names
// that start with refusedPrefix at once; body says what went wrong through
// report and gives the child's exit code.
void RunWithSilentResolver(int lookUpSeconds, const std::string& refusedPrefix,
                           const std::function<int(CSilentResolver&, int)>& body) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network, mount and host-name namespaces";
  std::string report;
  int code = vethnamespace::RunInChild(
      [&](int out) {
        CSilentResolver resolver(refusedPrefix);
        std::string why;
        if (!resolver.Enter(lookUpSeconds, &why)) {
          vethnamespace::Say(out, why);
          return vethnamespace::kSkip;
        }
        return body(resolver, out);
      },
      &report);
  if (code == vethnamespace::kSkip) GTEST_SKIP() << report;
  EXPECT_EQ(code, 0) << report;
}

// Those of names that were asked, each once however often.
std::set<std::string> Asked(CSilentResolver& resolver, const std::set<std::string>& names) {
  std::set<std::string> asked;
  for (const CSilentResolver::TQuery& query : resolver.Queries()) {
    if (names.count(query.name) != 0) asked.insert(query.name);
  }
  return asked;
}

std::string Joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}

ZVKGlobal::CQuarnQbncUserApi* MakeApi(const CTempDir& directory, ZVKGlobal::CQuarnQbncUserSpi* spi, bool useUdp,
                                      const std::vector<std::string>& fronts) {
  ZVKGlobal::CQuarnQbncUserApi* api =
      ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(directory.Prefix().c_str(), useUdp, false);
  api->RegisterSpi(spi);
  for (std::string front : fronts) api->RegisterFront(&front[0]);
  return api;
}

// Starts what looks names up one after another, waits for the first
// query, stops it: no other of names may have been asked by then. The
// child's exit code.
int OneLookUpBeforeTheStop(CSilentResolver& resolver, int report, const std::set<std::string>& names,
                           const std::function<void()>& start, const std::function<void()>& stop) {
  start();
  bool asked = resolver.WaitForQueries(1, kQueryWaitMs);
  stop();
  std::set<std::string> looked = Asked(resolver, names);
  if (!asked || looked.size() != 1) {
    vethnamespace::Say(report, "looked up: " + Joined(looked));
    return 1;
  }
  return 0;
}

TEST(LookUpStopThreaded, ReleaseWaitsOnlyForTheLookUpUnderWay) {
  RunWithSilentResolver(kLookUpSeconds, "", [](CSilentResolver& resolver, int report) {
    CTempDir directory;
    ZVKGlobal::CQuarnQbncUserSpi spi;
    ZVKGlobal::CQuarnQbncUserApi* api = MakeApi(
        directory, &spi, false, {"tcp://slow1.example:17001", "tcp://slow2.example:17001", "tcp://slow3.example:17001"});
    return OneLookUpBeforeTheStop(
        resolver, report, {"slow1.example", "slow2.example", "slow3.example"}, [api] { api->Init(); },
        [api] { api->Release(); });
  });
}

// With UDP market data on, the UDP peer (the front's host) is looked up
// every second on a thread of its own; while Release waits for the pass's
// look-up of the proxy, that peer is looked up no more.
TEST(LookUpStopThreaded, ReleaseStopsTheUdpPeersLookUpsFirst) {
  RunWithSilentResolver(kLookUpSeconds, "fast", [](CSilentResolver& resolver, int report) {
    CTempDir directory;
    ZVKGlobal::CQuarnQbncUserSpi spi;
    ZVKGlobal::CQuarnQbncUserApi* api =
        MakeApi(directory, &spi, true, {"socks5://fast1.example:17001/slowproxy.example:1080"});
    api->Init();
    // The proxy's look-up under way, and the peer's retried once at least.
    bool asked = resolver.WaitForQueries(3, kQueryWaitMs);
    auto released = std::chrono::steady_clock::now();
    api->Release();
    std::set<std::string> looked = Asked(resolver, {"slowproxy.example", "fast1.example"});
    if (!asked || looked.size() != 2) {
      vethnamespace::Say(report, "asked before the release: " + Joined(looked));
      return 1;
    }
    int after = 0;
    for (const CSilentResolver::TQuery& query : resolver.Queries()) after += query.at > released ? 1 : 0;
    // One may have been starting as Release was called.
    if (after > 1) {
      vethnamespace::Say(report, std::to_string(after) + " look-ups after the release began");
      return 1;
    }
    return 0;
  });
}

// A factory that never gets a channel: every location's look-up fails.
class CUnreachableUdp : public CPTOPUdpSessionFactory {
 public:
  explicit CUnreachableUdp(CReactor* reactor) : CPTOPUdpSessionFactory(reactor, 1) {}
  ~CUnreachableUdp() override { Stop(); }
  CPTOPUdpSession* CreateSession(CChannel*, bool) override { return nullptr; }
};

TEST(LookUpStopThreaded, UdpPeersStopBeforeTheirNextLookUp) {
  RunWithSilentResolver(kLookUpSeconds, "", [](CSilentResolver& resolver, int report) {
    const std::set<std::string> peers = {"slowa.example", "slowb.example", "slowc.example"};
    CSelectReactor reactor;  // never started: no channel reaches it
    CUnreachableUdp factory(&reactor);
    for (const std::string& peer : peers) factory.RegisterConnecter(("udpp://" + peer + ":17001").c_str());
    return OneLookUpBeforeTheStop(
        resolver, report, peers, [&factory] { factory.Start(); }, [&factory] { factory.Stop(); });
  });
}

// SOCKS 4 names the front by address, looked up before the request: not
// once the connects are stopped. Without the stop the same call asks.
TEST(LookUpStopThreaded, TheSocks4StepLooksNothingUpOnceStopped) {
  RunWithSilentResolver(1, "", [](CSilentResolver& resolver, int report) {
    int pair[2];
    int abort = eventfd(0, EFD_CLOEXEC);
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || abort < 0) {
      vethnamespace::Say(report, "no sockets");
      return 1;
    }
    int failed = 0;
    for (bool stopped : {true, false}) {
      if (stopped) {
        uint64_t one = 1;
        if (write(abort, &one, sizeof(one)) != sizeof(one)) return 1;
      }
      const char* front = stopped ? "stopped.example" : "running.example";
      int result;
      {
        CConnectAbortScope scope(stopped ? abort : -1);
        result = socks4_connect(pair[0], "user", front, 17001, false);
      }
      size_t asked = Asked(resolver, {front}).size();
      if (stopped && (result != SOCKS_FAILED || GetProxyErrorCode() != ECANCELED || asked != 0)) {
        vethnamespace::Say(report, "stopped: result " + std::to_string(result) + ", looked up " +
                                       std::to_string(asked) + "\n");
        failed = 1;
      }
      if (!stopped && (result != SOCKS_NO_HOST || asked != 1)) {
        vethnamespace::Say(report, "running: result " + std::to_string(result) + ", looked up " +
                                       std::to_string(asked) + "\n");
        failed = 1;
      }
    }
    char byte;
    if (recv(pair[1], &byte, 1, MSG_DONTWAIT) > 0) {
      vethnamespace::Say(report, "a request went to the proxy\n");
      failed = 1;
    }
    close(pair[0]);
    close(pair[1]);
    close(abort);
    return failed;
  });
}

}  // namespace
