// The link of the transport chain that answers "tcp" locations.
#ifndef QBNC_TCPNETWORK_TCPNETWORKFACTORY_H
#define QBNC_TCPNETWORK_TCPNETWORKFACTORY_H

#include "network/NetworkFactory.h"

// The channel name, "tcp", that this factory answers.
extern const char* const TCP_NETWORK_NAME;

class CTcpNetworkFactory : public CNetworkFactory {
 public:
  CTcpNetworkFactory();
  ~CTcpNetworkFactory() override;

  using CNetworkFactory::CreateClient;
  CClientBase* CreateClient(CServiceName* name) override;
  CServerBase* CreateServer(CServiceName* name) override;

  // Built at load time; its constructor registers the factory at TCP_FACTORY_POSITION.
  static CTcpNetworkFactory m_instance;

 protected:
  bool IsOwnChannel(const char* channelName) const override;
};

#endif
