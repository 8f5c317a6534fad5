#include "socksnetwork/SocksNetworkFactory.h"

#include <cstring>

#include "network/ServiceName.h"
#include "socksnetwork/SocksClient.h"
#include "utility/Error.h"

const char* const SOCKS_NETWORK_NAME = "socks";

CSocksNetworkFactory CSocksNetworkFactory::m_instance;

namespace {
// The location parser has already refused every other name that begins so.
bool IsSocks(CServiceName* name) {
  return strncmp(name->GetChannelName(), SOCKS_NETWORK_NAME, strlen(SOCKS_NETWORK_NAME)) == 0;
}
}  // namespace

CSocksNetworkFactory::CSocksNetworkFactory() { RegisterFactory(SOCKS_FACTORY_POSITION); }

CSocksNetworkFactory::~CSocksNetworkFactory() {}

CClientBase* CSocksNetworkFactory::CreateClient(CServiceName* name) {
  if (IsSocks(name)) return new CSocksClient();
  return CNetworkFactory::CreateClient(name);
}

CServerBase* CSocksNetworkFactory::CreateServer(CServiceName* name) {
  if (IsSocks(name)) FatalRuntimeError("Can not create socks server!", 31, "socksnetwork/SocksNetworkFactory");
  return CNetworkFactory::CreateServer(name);
}
