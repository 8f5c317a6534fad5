/*
 * Connects acceptors to the reactor: each handler owns its CServerBase and passes channels to a
 * subclass's OnConnected. The stream handler accepts at each input on the server's socket. The
 * datagram handler accepts once, at construction, and polls that channel's descriptor instead.
 */
#include "network/ListenCtrl.h"

#include "network/Channel.h"
#include "network/ServerBase.h"

CListenCtrl::CListenCtrl(CReactor* reactor, CServerBase* server) : CEventHandler(reactor), m_pServer(server) {}

CListenCtrl::~CListenCtrl() { delete m_pServer; }

int CListenCtrl::HandleInput() {
  CChannel* channel = m_pServer->Accept(0);
  if (channel == nullptr) return -1;
  return OnConnected(channel);
}

void CListenCtrl::GetIds(int* readId, int* writeId) {
  *readId = m_pServer->GetId();
  *writeId = 0;
}

// Accept(0) runs only here; a null channel makes every HandleInput return -1 and GetIds report
// read id 0.
CUdpListenCtrl::CUdpListenCtrl(CReactor* reactor, CServerBase* server)
    : CEventHandler(reactor), m_pServer(server), m_pChannel(server->Accept(0)) {}

CUdpListenCtrl::~CUdpListenCtrl() {
  delete m_pChannel;
  delete m_pServer;
}

int CUdpListenCtrl::HandleInput() {
  if (m_pChannel == nullptr) return -1;
  return OnConnected(m_pChannel);
}

void CUdpListenCtrl::GetIds(int* readId, int* writeId) {
  *readId = m_pChannel == nullptr ? 0 : m_pChannel->GetSelectId();
  *writeId = 0;
}
