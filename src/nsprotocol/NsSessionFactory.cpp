#include "nsprotocol/NsSessionFactory.h"

#include <cstring>

CNsSessionFactory::CNsSessionFactory(CReactor* reactor, int maxSession)
    : CAPISessionFactory(reactor, maxSession),
      m_pNameServerManager(new CAPIConnecterManager(&m_connectThread, this)),
      m_bNameServerMode(false),
      m_bNameServerRegistered(false),
      m_nUserInfoLength(0) {
  memset(m_szUserInfo, 0, sizeof(m_szUserInfo));
}

CNsSessionFactory::~CNsSessionFactory() {
  // The connect thread uses the manager: it ends first.
  StopConnectThread();
  delete m_pNameServerManager;
}

void CNsSessionFactory::RegisterNameServer(const char* location) {
  m_bNameServerRegistered = true;
  m_bNameServerMode = true;
  m_pNameServerManager->AppendConnecter(new CAPISessionConnecter(location));
}

void CNsSessionFactory::RegisterLumoUserInfo(const char* data, int length) {
  if (data == nullptr || length < 0 || length > static_cast<int>(sizeof(m_szUserInfo))) return;
  memcpy(m_szUserInfo, data, static_cast<size_t>(length));
  m_nUserInfoLength = length;
}

void CNsSessionFactory::AbortConnects() {
  CAPISessionFactory::AbortConnects();
  m_pNameServerManager->Abort();
}

// The name-server exchange is not built yet: the factory connects its
// fronts as the plain API session factory does.
void CNsSessionFactory::OnTimer(int timerId) { CAPISessionFactory::OnTimer(timerId); }

int CNsSessionFactory::HandleEvent(int eventId, unsigned int param, void* data) {
  return CAPISessionFactory::HandleEvent(eventId, param, data);
}
