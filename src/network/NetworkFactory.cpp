/*
 * Keeps the transport factories in one singly linked chain sorted by position, with
 * g_NetworkFactory at its end. The base class's creation calls forward to the next link, so a
 * subclass answers for its own channel names and defers the rest. A null next stops the process.
 * CreateChannel creates a temporary connector, connects with it and deletes it once Connect
 * returns.
 */
#include "network/NetworkFactory.h"

#include "network/ClientBase.h"
#include "network/ServiceName.h"
#include "utility/Error.h"

CNetworkFactory g_NetworkFactory;

namespace {
// The line of a client's connect to a scheme no transport takes; a
// registration that refuses such a scheme prints the same.
[[noreturn]] void StopOnUnknownClientChannel() { FatalRuntimeError("Unknown channel in CServiceName", 80, "network/NetworkFactory"); }
}  // namespace

// Constant-initialised, so registrations made before this file's dynamic
// initialisation are kept.
CNetworkFactory* CNetworkFactory::m_pInstance = nullptr;

CNetworkFactory::CNetworkFactory() : m_pNext(nullptr), m_nPosition(0) {}

CNetworkFactory::~CNetworkFactory() {}

CNetworkFactory* CNetworkFactory::GetInstance() {
  // With nothing registered the head is the end of the chain itself.
  if (m_pInstance == nullptr) m_pInstance = &g_NetworkFactory;
  return m_pInstance;
}

void CNetworkFactory::RegisterFactory(int position) {
  m_nPosition = position;
  CNetworkFactory** link = &m_pInstance;
  // Passes links of lower position and stops at the end link, so a new factory goes before any of
  // equal or higher position: with positions 1 and 3 linked, registering 2 stops at 3 and goes
  // between them.
  while (*link != nullptr && *link != &g_NetworkFactory && (*link)->m_nPosition < position) {
    link = &(*link)->m_pNext;
  }
  // A null link means the chain was empty, so the end link is put behind this one; otherwise this
  // factory takes the found link's place.
  m_pNext = *link == nullptr ? &g_NetworkFactory : *link;
  *link = this;
}

bool CNetworkFactory::IsOwnChannel(const char*) const { return false; }

bool CNetworkFactory::TakesChannel(const char* channelName) const {
  for (const CNetworkFactory* link = this; link != nullptr; link = link->m_pNext) {
    if (link->IsOwnChannel(channelName)) return true;
  }
  return false;
}

void CNetworkFactory::RefuseUnknownChannel(CServiceName* name) const {
  if (!TakesChannel(name->GetChannelName())) StopOnUnknownClientChannel();
}

CServerBase* CNetworkFactory::CreateServer(CServiceName* name) {
  // A null next marks the end of the chain: no earlier link took the location.
  if (m_pNext == nullptr) FatalRuntimeError("Unknown channel in CServiceName", 46, "network/NetworkFactory");
  return m_pNext->CreateServer(name);
}

CClientBase* CNetworkFactory::CreateClient(CServiceName* name) {
  if (m_pNext == nullptr) StopOnUnknownClientChannel();
  return m_pNext->CreateClient(name);
}

CClientBase* CNetworkFactory::CreateClient(CServiceName* name, CServiceName* name2) {
  if (m_pNext == nullptr) FatalRuntimeError("Unknown channel in CServiceName", 108, "network/NetworkFactory");
  return m_pNext->CreateClient(name, name2);
}

CChannel* CNetworkFactory::CreateChannel(CServiceName* name) {
  CClientBase* client = CreateClient(name);
  if (client == nullptr) return nullptr;
  CChannel* channel = client->Connect(name);
  // The connector serves only the connect; the channel outlives it.
  delete client;
  return channel;
}

CChannel* CNetworkFactory::CreateChannel(CServiceName* name, int fd) {
  CClientBase* client = CreateClient(name);
  if (client == nullptr) return nullptr;
  CChannel* channel = client->Connect(name, fd);
  delete client;
  return channel;
}

CChannel* CNetworkFactory::CreateChannel(CServiceName* name, CServiceName* name2) {
  CClientBase* client = CreateClient(name, name2);
  if (client == nullptr) return nullptr;
  CChannel* channel = client->Connect(name, name2);
  // When the two-location connect gives nothing, the same connector tries the first location
  // alone.
  if (channel == nullptr) channel = client->Connect(name);
  delete client;
  return channel;
}
