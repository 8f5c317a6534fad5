// Host texts to IPv4 addresses: a text that reads as an address is taken as
// it stands, any other is looked up by name whatever its first character,
// and one that does not resolve fails with the resolver's reason, never as
// the broadcast address that inet_addr gives for what it cannot read.
#include "network/ResolveHost.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/StdoutRedirect.h"
#include "userapi/VethNamespace.h"

namespace {

struct THostCase {
  const char* host;
  const char* address;  // null: does not resolve
  const char* reason;   // for one that does not resolve; null: any of the resolver's
};

// What the row says of host, empty when it holds.
std::string Check(const THostCase& c) {
  struct in_addr address;
  address.s_addr = htonl(INADDR_BROADCAST);
  const char* reason = nullptr;
  bool resolved = ResolveHost(c.host, &address, false, &reason);
  std::string where = std::string("[") + c.host + "] ";
  if (c.address != nullptr) {
    if (!resolved) return where + "did not resolve: " + (reason != nullptr ? reason : "(no reason)");
    if (std::string(inet_ntoa(address)) != c.address) return where + "gave " + inet_ntoa(address);
    return "";
  }
  if (resolved) return where + "resolved to " + inet_ntoa(address);
  if (reason == nullptr || reason[0] == '\0') return where + "failed without a reason";
  if (strcmp(reason, strerror(0)) == 0 || strcmp(reason, "Success") == 0) return where + "failed with " + reason;
  if (c.reason != nullptr && strcmp(reason, c.reason) != 0) return where + "failed with " + reason;
  return "";
}

// None of these reaches a name server: addresses, texts of digits and dots
// that the look-up refuses by itself, and the empty host.
const THostCase kWithoutNameServer[] = {
    {"127.0.0.1", "127.0.0.1", nullptr},
    {"127.1", "127.0.0.1", nullptr},
    {"0x7f.1", "127.0.0.1", nullptr},
    {"10.1.2.3", "10.1.2.3", nullptr},
    {"127.0.0.256", nullptr, "Unknown host"},
    {"1.2.3.4.5", nullptr, "Unknown host"},
    {"999.1.1.1", nullptr, "Unknown host"},
    {"", nullptr, "empty host name"},
};

TEST(ResolveHost, AddressesStandAndMistypedOnesFailWithAReason) {
  for (const THostCase& c : kWithoutNameServer) EXPECT_EQ(Check(c), "");
}

// These go to the system's resolver: the child makes a network namespace of
// its own first, so no query leaves the machine (it fails at once there),
// while the hosts file still answers for localhost.
const THostCase kNames[] = {
    {"localhost", "127.0.0.1", nullptr},
    {"127.0.0.l", nullptr, nullptr},
    {"10.0.0.x", nullptr, nullptr},
    {"1front.example", nullptr, nullptr},
    {"nosuchhost.invalid", nullptr, nullptr},
    // inet_aton would read these up to the blank or control character.
    {"10.1 .2.3", nullptr, nullptr},
    {"127.0 .0.1", nullptr, nullptr},
    {"10.0.0.1 junk", nullptr, nullptr},
    {"127.0.0.1 ", nullptr, nullptr},
    {"127.0.0.1\t", nullptr, nullptr},
    {"127.0.0.1\n", nullptr, nullptr},
    {"127.0.0.1\r", nullptr, nullptr},
};

TEST(ResolveHost, NamesAreLookedUpWhateverTheirFirstCharacter) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  std::string report;
  int code = vethnamespace::RunInChild(
      [](int out) {
        if (unshare(CLONE_NEWNET) != 0) {
          vethnamespace::Say(out, std::string("unshare: ") + strerror(errno));
          return vethnamespace::kSkip;
        }
        int failed = 0;
        for (const THostCase& c : kNames) {
          std::string problem = Check(c);
          if (!problem.empty()) {
            vethnamespace::Say(out, problem + "\n");
            failed = 1;
          }
        }
        return failed;
      },
      &report);
  if (code == vethnamespace::kSkip) GTEST_SKIP() << report;
  EXPECT_EQ(code, 0) << report;
}

TEST(ResolveHost, TheServerAddressOfAHostThatDoesNotResolveIsReportedAndRefused) {
  const struct {
    const char* host;
    bool resolves;
    const char* said;  // on standard error
  } cases[] = {
      {"127.1", true, ""},
      {"127.0.0.256", false, "Can not find host by name: 127.0.0.256: Unknown host\n"},
      {"", false, "Can not find host by name: empty host name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    int file = AnonymousFile();
    ASSERT_GE(file, 0);
    struct sockaddr_in address;
    bool resolved;
    {
      CStreamTo to(STDERR_FILENO, file);
      resolved = ServerAddress(c.host, 17001, &address);
    }
    EXPECT_EQ(resolved, c.resolves);
    EXPECT_EQ(FileContents(file), c.said);
    if (resolved) {
      EXPECT_EQ(address.sin_family, AF_INET);
      EXPECT_EQ(ntohs(address.sin_port), 17001);
      EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
    }
    close(file);
  }
}

}  // namespace
