/*
 * Registers its one instance in the factory chain at static initialization. Builds UDP
 * peer-to-peer clients and servers for locations named "udpp", and passes every other name to the
 * base factory.
 */
#include "ptopudpnetwork/PTOPUdpNetworkFactory.h"

#include <cstring>

#include "network/ServiceName.h"
#include "ptopudpnetwork/PTOPUdpClient.h"
#include "ptopudpnetwork/PTOPUdpServer.h"

const char* const PTOPUDP_NETWORK_NAME = "udpp";

CPTOPUdpNetworkFactory CPTOPUdpNetworkFactory::m_instance;

CPTOPUdpNetworkFactory::CPTOPUdpNetworkFactory() { RegisterFactory(PTOPUDP_FACTORY_POSITION); }

CPTOPUdpNetworkFactory::~CPTOPUdpNetworkFactory() {}

bool CPTOPUdpNetworkFactory::IsOwnChannel(const char* channelName) const {
  // Exact, case-sensitive match, so "UDPP" is passed on.
  return strcmp(channelName, PTOPUDP_NETWORK_NAME) == 0;
}

CClientBase* CPTOPUdpNetworkFactory::CreateClient(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) return new CPTOPUdpClient();
  return CNetworkFactory::CreateClient(name);
}

CServerBase* CPTOPUdpNetworkFactory::CreateServer(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) return new CPTOPUdpServer(name);
  return CNetworkFactory::CreateServer(name);
}
