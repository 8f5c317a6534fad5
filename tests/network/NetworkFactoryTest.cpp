#include "network/NetworkFactory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "network/ClientBase.h"
#include "network/ServiceName.h"
#include "ptopudpnetwork/PTOPUdpNetworkFactory.h"
#include "socksnetwork/SocksNetworkFactory.h"
#include "sslnetwork/SslNetworkFactory.h"
#include "tcpnetwork/TcpNetworkFactory.h"

namespace {

// Stands for a later transport: answers its own scheme and registers at a
// chosen position.
class CSchemeFactory : public CNetworkFactory {
 public:
  CSchemeFactory(const char* scheme, int position) : m_scheme(scheme) { RegisterFactory(position); }
  using CNetworkFactory::CreateClient;
  CClientBase* CreateClient(CServiceName* name) override {
    if (strcmp(name->GetChannelName(), m_scheme) == 0) return nullptr;
    return CNetworkFactory::CreateClient(name);
  }

 private:
  const char* m_scheme;
};

// The links of the chain, head first.
std::vector<CNetworkFactory*> Chain() {
  std::vector<CNetworkFactory*> links;
  for (CNetworkFactory* link = CNetworkFactory::GetInstance(); link != nullptr; link = link->GetNext()) {
    links.push_back(link);
  }
  return links;
}

size_t IndexOf(const std::vector<CNetworkFactory*>& links, CNetworkFactory* link) {
  return static_cast<size_t>(std::find(links.begin(), links.end(), link) - links.begin());
}

TEST(NetworkFactoryTest, TheChainRunsTcpTlsSocksUdpAndEndsInTheBaseFactory) {
  std::vector<CNetworkFactory*> links = Chain();
  std::vector<CNetworkFactory*> expected = {&CTcpNetworkFactory::m_instance, &CSslNetworkFactory::m_instance,
                                            &CSocksNetworkFactory::m_instance, &CPTOPUdpNetworkFactory::m_instance,
                                            &g_NetworkFactory};
  EXPECT_EQ(links, expected);
}

// Builds a chain of stand-ins in the order the files might be loaded in and
// exits 0 when the links stand in their places among the real ones.
void RegisterOutOfOrder() {
  static CSchemeFactory ssl("ssl", SSL_FACTORY_POSITION);
  static CSchemeFactory socks("socks5", SOCKS_FACTORY_POSITION);
  std::vector<CNetworkFactory*> links = Chain();
  CNetworkFactory* expected[] = {&CTcpNetworkFactory::m_instance,    &ssl, &CSslNetworkFactory::m_instance, &socks,
                                 &CSocksNetworkFactory::m_instance,  &CPTOPUdpNetworkFactory::m_instance,
                                 &g_NetworkFactory};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); i++) {
    if (IndexOf(links, expected[i]) >= links.size()) exit(1);
    if (i > 0 && IndexOf(links, expected[i - 1]) >= IndexOf(links, expected[i])) exit(1);
  }
  // A scheme stops at its own link.
  CServiceName name("socks5://h:1/q:2");
  if (CNetworkFactory::GetInstance()->CreateClient(&name) != nullptr) exit(2);
  exit(links.back() == &g_NetworkFactory ? 0 : 3);
}

TEST(NetworkFactoryDeathTest, LaterTransportsSlotInBehindTcpInAnyLoadOrder) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child, so the stand-ins never join the real chain.
  EXPECT_EXIT(RegisterOutOfOrder(), testing::ExitedWithCode(0), "");
}

// The chain's answer to "is this scheme taken" is the one its connectors
// give: a taken scheme gets a connector, any other stops the process (the
// death test below). Case counts, and "udp" is not the UDP transport's.
TEST(NetworkFactoryTest, TheChainTakesExactlyTheSchemesItMakesConnectorsFor) {
  const struct {
    const char* location;
    bool taken;
  } cases[] = {
      {"tcp://h:1", true},        {"ssl://h:1", true},  {"socks4://h:1/q:2", true}, {"socks4a://h:1/q:2", true},
      {"socks5://h:1/q:2", true}, {"udpp://h:1", true}, {"Tcp://h:1", false},       {"TCP://h:1", false},
      {"udp://h:1", false},       {"foo://h:1", false}, {"sock://h:1", false},      {"tcps://h:1", false},
      {"tc://h:1", false},        {"://h:1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    CServiceName name(c.location);
    EXPECT_EQ(CNetworkFactory::GetInstance()->TakesChannel(name.GetChannelName()), c.taken);
    if (c.taken) {
      CClientBase* client = CNetworkFactory::GetInstance()->CreateClient(&name);
      EXPECT_NE(client, nullptr);
      delete client;
    }
  }
}

void CreateClient(const char* location) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CServiceName name(location);
  CNetworkFactory::GetInstance()->CreateClient(&name);
}

void CreateClientPair(const char* location) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CServiceName name(location);
  CNetworkFactory::GetInstance()->CreateChannel(&name, &name);
}

void CreateServer(const char* location) {
  fflush(stdout);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  CServiceName name(location);
  CNetworkFactory::GetInstance()->CreateServer(&name);
}

TEST(NetworkFactoryDeathTest, UnknownSchemesStopAtTheEndOfTheChain) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* message = "RuntimeError:Unknown channel in CServiceName in line %d of file network/NetworkFactory";
  char text[200];
  snprintf(text, sizeof(text), message, 80);
  EXPECT_DEATH(CreateClient("udp://h:1"), text);
  EXPECT_DEATH(CreateClient("sock://h:1"), text);
  EXPECT_DEATH(CreateClient("TCP://h:1"), text);
  snprintf(text, sizeof(text), message, 108);
  EXPECT_DEATH(CreateClientPair("tcp://h:1"), text);
  snprintf(text, sizeof(text), message, 46);
  EXPECT_DEATH(CreateServer("udp://h:1"), text);
  EXPECT_DEATH(CreateServer("tcp://h:1"), "RuntimeError:Can not bind port for tcp CServer in line 30 of file tcpnetwork/TcpServer");
}

}  // namespace
