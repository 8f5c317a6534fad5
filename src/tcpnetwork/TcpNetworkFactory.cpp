/*
 * Answers "tcp" locations with a TCP connector or acceptor and passes any other channel name down
 * the transport chain; the static instance registers itself when the program loads.
 */
#include "tcpnetwork/TcpNetworkFactory.h"

#include <cstring>

#include "network/ServiceName.h"
#include "tcpnetwork/TcpClient.h"
#include "tcpnetwork/TcpServer.h"

const char* const TCP_NETWORK_NAME = "tcp";

CTcpNetworkFactory CTcpNetworkFactory::m_instance;

CTcpNetworkFactory::CTcpNetworkFactory() { RegisterFactory(TCP_FACTORY_POSITION); }

CTcpNetworkFactory::~CTcpNetworkFactory() {}

// An exact, case-sensitive match with "tcp".
bool CTcpNetworkFactory::IsOwnChannel(const char* channelName) const {
  return strcmp(channelName, TCP_NETWORK_NAME) == 0;
}

CClientBase* CTcpNetworkFactory::CreateClient(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) return new CTcpClient();
  return CNetworkFactory::CreateClient(name);
}

CServerBase* CTcpNetworkFactory::CreateServer(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) return new CTcpServer(name);
  return CNetworkFactory::CreateServer(name);
}
