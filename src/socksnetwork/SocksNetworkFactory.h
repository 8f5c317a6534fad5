// The link of the transport chain that answers "socks4", "socks4a" and
// "socks5" locations.
#ifndef QBNC_SOCKSNETWORK_SOCKSNETWORKFACTORY_H
#define QBNC_SOCKSNETWORK_SOCKSNETWORKFACTORY_H

#include "network/NetworkFactory.h"

extern const char* const SOCKS_NETWORK_NAME;

class CSocksNetworkFactory : public CNetworkFactory {
 public:
  CSocksNetworkFactory();
  ~CSocksNetworkFactory() override;

  using CNetworkFactory::CreateClient;
  CClientBase* CreateClient(CServiceName* name) override;
  // There is no SOCKS server: asking for one stops the process.
  CServerBase* CreateServer(CServiceName* name) override;

  static CSocksNetworkFactory m_instance;

 protected:
  bool IsOwnChannel(const char* channelName) const override;
};

#endif
