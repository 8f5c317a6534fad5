/*
 * Checks how CServiceName splits a location text into channel, server host and port, path and, for
 * the socks schemes, proxy type, host, port, user and password. A table of well-formed locations
 * is parsed and every getter compared with its row. A second table runs port texts through both
 * the server port and the proxy port. Malformed locations go to death tests: Parse builds the name
 * in EXPECT_DEATH's child with standard output moved onto standard error, where the fatal message
 * is matched.
 */
#include "network/ServiceName.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// One expected parse; an empty string or 0 stands for a part the location lacks, so any non-socks
// row expects empty proxy fields.
struct TLocationCase {
  const char* location;
  const char* channel;
  const char* host;
  int port;
  const char* path;
  const char* proxyType;
  const char* proxyHost;
  int proxyPort;
  const char* user;
  const char* password;
};

// The proxy part is read from the path only for the socks schemes, its type copying the channel:
// the user runs to the first colon and the password to the first '@', so "u:p@x@q:1080" gives
// password p and proxy host x@q. An unreadable port such as "12ab" or " -7" gives 0 while host and
// path still parse.
const TLocationCase kLocations[] = {
    {"tcp://192.0.2.10:7001", "tcp", "192.0.2.10", 7001, "", "", "", 0, "", ""},
    {"tcp", "tcp", "", 0, "", "", "", 0, "", ""},
    {"socks5", "socks5", "", 0, "", "", "", 0, "", ""},
    {"tcp://host", "tcp", "host", 0, "", "", "", 0, "", ""},
    {"tcp://host/abc", "tcp", "host", 0, "abc", "", "", 0, "", ""},
    {"tcp://:41205", "tcp", "", 41205, "", "", "", 0, "", ""},
    {"tcp://h:12ab/x", "tcp", "h", 0, "x", "", "", 0, "", ""},
    {"tcp://h: -7", "tcp", "h", 0, "", "", "", 0, "", ""},
    {"tcp://h:/p:q/r@s", "tcp", "h", 0, "p:q/r@s", "", "", 0, "", ""},
    {"ssl://front:443/u:p@q:1080", "ssl", "front", 443, "u:p@q:1080", "", "", 0, "", ""},
    {"udp://h:1", "udp", "h", 1, "", "", "", 0, "", ""},
    {"sock://h:1", "sock", "h", 1, "", "", "", 0, "", ""},
    {"socks4://f:7001/q:1080", "socks4", "f", 7001, "q:1080", "socks4", "q", 1080, "", ""},
    {"socks4a://f.example:7001/bob@q:1080", "socks4a", "f.example", 7001, "bob@q:1080", "socks4a", "q", 1080, "bob", ""},
    {"socks5://h:1/q:1080", "socks5", "h", 1, "q:1080", "socks5", "q", 1080, "", ""},
    {"socks5://h:1/u:p@q:1080", "socks5", "h", 1, "u:p@q:1080", "socks5", "q", 1080, "u", "p"},
    {"socks5://h:1/u:p:x@q:1080", "socks5", "h", 1, "u:p:x@q:1080", "socks5", "q", 1080, "u", "p:x"},
    {"socks5://h:1/:@q:1080/more", "socks5", "h", 1, ":@q:1080/more", "socks5", "q", 1080, "", ""},
    {"socks5://h:1/u:p@x@q:1080", "socks5", "h", 1, "u:p@x@q:1080", "socks5", "x@q", 1080, "u", "p"},
};

TEST(ServiceNameTest, ParsesEveryPart) {
  for (const TLocationCase& c : kLocations) {
    SCOPED_TRACE(c.location);
    CServiceName name(c.location);
    EXPECT_STREQ(name.GetChannelName(), c.channel);
    EXPECT_STREQ(name.GetServerHost(), c.host);
    EXPECT_EQ(name.GetServerPort(), c.port);
    EXPECT_STREQ(name.GetPath(), c.path);
    EXPECT_STREQ(name.GetProxyType(), c.proxyType);
    EXPECT_STREQ(name.GetProxyHost(), c.proxyHost);
    EXPECT_EQ(name.GetProxyPort(), c.proxyPort);
    EXPECT_STREQ(name.GetUserName(), c.user);
    EXPECT_STREQ(name.GetPassword(), c.password);
  }
}

// A port is its decimal digits, blanks around them allowed; anything else
// gives 0, which every transport refuses, never the port its first digits
// would make.
TEST(ServiceNameTest, APortIsItsDigitsOrInvalid) {
  // 65536 is kept as read rather than refused here, while texts too big for an int give
  // 2147483647, so an overflowing port is never read back as a small number.
  const struct {
    const char* port;
    int value;
  } cases[] = {
      {"17001", 17001},  {" 17001", 17001}, {"17001 ", 17001}, {"\t17001\n", 17001}, {"017001", 17001},
      {"1700l", 0},      {"17001x", 0},     {"17 001", 0},     {"+17001", 0},         {"-1", 0},
      {"0x10", 0},       {"", 0},           {"  ", 0},         {"1e3", 0},            {"17001\x01", 0},
      {"65535", 65535},  {"65536", 65536},
      {"99999999999999999999", 2147483647},
      // 2^32 + 17001 and 2^64 + 17001: a value that wrapped would be 17001.
      {"4294984297", 2147483647}, {"18446744073709568617", 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("[") + c.port + "]");
    // The port text sits between a fixed host and path, so the checks that follow also show that a
    // bad port never shifts the host or the path.
    CServiceName front((std::string("tcp://127.0.0.1:") + c.port + "/x").c_str());
    EXPECT_EQ(front.GetServerPort(), c.value);
    EXPECT_STREQ(front.GetServerHost(), "127.0.0.1");
    EXPECT_STREQ(front.GetPath(), "x");
    // Only ports from 1 to 65535 are tried as a proxy port, since any other proxy port is fatal
    // (see kFatalLocations).
    if (c.value > 0 && c.value <= 65535) {
      CServiceName proxied((std::string("socks5://f:1/q:") + c.port).c_str());
      EXPECT_EQ(proxied.GetProxyPort(), c.value);
    }
  }
}

TEST(ServiceNameTest, LongLocationsAreKeptWhole) {
  // Nothing is cut: a long host must never turn into a shorter, other host.
  std::string host(3000, 'a');
  host += ".example";
  // A 700-character user checks that the proxy part's fields are not cut either.
  std::string user(700, 'u');
  std::string location = "socks5://" + host + ":7001/" + user + ":pw@proxy:1080";
  CServiceName name(location.c_str());
  // This compares a std::string with the returned text, so the whole host is compared, not a
  // pointer.
  EXPECT_EQ(name.GetServerHost(), host);
  EXPECT_EQ(name.GetUserName(), user);
  EXPECT_STREQ(name.GetProxyHost(), "proxy");
  EXPECT_EQ(name.GetProxyPort(), 1080);
}

// Meant to run inside EXPECT_DEATH's child: stdout is flushed first so buffered text is not lost,
// then pointed at stderr so the constructor's message can be matched; only the constructor
// matters, the object is never used.
void Parse(const char* location) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CServiceName name(location);
}

struct TFatalCase {
  const char* location;
  const char* message;
};

// The rows cover an empty text, a scheme followed by a colon without "//", a socks-like scheme
// that is none of socks4, socks4a or socks5, and a socks proxy part with no port, no path at all,
// a non-numeric port, or a port outside 1 to 65535.
const TFatalCase kFatalLocations[] = {
    {"", "DesignError:empty location for service name in line 17 of file network/ServiceName"},
    {"tcp:41205", "RuntimeError:Invalid location in line 44 of file network/ServiceName"},
    {"tcp:/x", "RuntimeError:Invalid location in line 44 of file network/ServiceName"},
    {"socksx://h:1/q:1", "RuntimeError:Invalid proxy type in line 78 of file network/ServiceName"},
    {"socks://h:1/q:1", "RuntimeError:Invalid proxy type in line 78 of file network/ServiceName"},
    {"socks5://h:1/q", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks5://h:1/q/1080", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks5://h:1", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks4://h:1/u:p@q:x", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks5://h:1/q:66616", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks5://h:1/q:65536", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
    {"socks5://h:1/q:-1", "RuntimeError:Invalid proxy in line 114 of file network/ServiceName"},
};

TEST(ServiceNameDeathTest, RefusesMalformedLocations) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const TFatalCase& c : kFatalLocations) {
    SCOPED_TRACE(c.location);
    EXPECT_DEATH(Parse(c.location), c.message);
  }
  // A null location stops at the same check as the empty text.
  EXPECT_DEATH(Parse(nullptr), "empty location for service name in line 17");
}

// Each death case runs the whole test program again: these stand apart so
// that neither test nears its time-out on a loaded machine.
TEST(ServiceNameDeathTest, RefusesAProxyPortThatIsNotItsDigitsAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Unlike the server port, which turns such texts into 0, a proxy port that is not its digits
  // alone is fatal.
  for (const char* location : {"socks5://h:1/q:1080l", "socks5://h:1/q:10 80", "socks4://h:1/q:+1080"}) {
    SCOPED_TRACE(location);
    EXPECT_DEATH(Parse(location), "RuntimeError:Invalid proxy in line 114 of file network/ServiceName");
  }
}

}  // namespace
