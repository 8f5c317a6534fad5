// The link of the transport chain that answers "udpp" locations.
#ifndef QBNC_PTOPUDPNETWORK_PTOPUDPNETWORKFACTORY_H
#define QBNC_PTOPUDPNETWORK_PTOPUDPNETWORKFACTORY_H

#include "network/NetworkFactory.h"

extern const char* const PTOPUDP_NETWORK_NAME;

class CPTOPUdpNetworkFactory : public CNetworkFactory {
 public:
  CPTOPUdpNetworkFactory();
  ~CPTOPUdpNetworkFactory() override;

  using CNetworkFactory::CreateClient;
  // A new CPTOPUdpClient for "udpp"; any other name goes to CNetworkFactory.
  CClientBase* CreateClient(CServiceName* name) override;
  CServerBase* CreateServer(CServiceName* name) override;

  // Defining it runs the constructor, which registers this factory at PTOPUDP_FACTORY_POSITION.
  static CPTOPUdpNetworkFactory m_instance;

 protected:
  bool IsOwnChannel(const char* channelName) const override;
};

#endif
