/*
 * Puts the SOCKS link into the transport factory chain. A single static instance registers itself
 * at SOCKS_FACTORY_POSITION during static initialisation. Channel names beginning with "socks" get
 * a CSocksClient, and asking for a server with such a name stops the process. Every other name
 * goes on to CNetworkFactory.
 */
#include "socksnetwork/SocksNetworkFactory.h"

#include <cstring>

#include "network/ServiceName.h"
#include "socksnetwork/SocksClient.h"
#include "utility/Error.h"

const char* const SOCKS_NETWORK_NAME = "socks";

// Its constructor runs at static initialisation and registers the factory.
CSocksNetworkFactory CSocksNetworkFactory::m_instance;

CSocksNetworkFactory::CSocksNetworkFactory() { RegisterFactory(SOCKS_FACTORY_POSITION); }

CSocksNetworkFactory::~CSocksNetworkFactory() {}

// The location parser has already refused every other name that begins so.
bool CSocksNetworkFactory::IsOwnChannel(const char* channelName) const {
  // A prefix match, so "socks4", "socks4a" and "socks5" all match.
  return strncmp(channelName, SOCKS_NETWORK_NAME, strlen(SOCKS_NETWORK_NAME)) == 0;
}

CClientBase* CSocksNetworkFactory::CreateClient(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) return new CSocksClient();
  return CNetworkFactory::CreateClient(name);
}

CServerBase* CSocksNetworkFactory::CreateServer(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) {
    FatalRuntimeError("Can not create socks server!", 31, "socksnetwork/SocksNetworkFactory");
  }
  return CNetworkFactory::CreateServer(name);
}
