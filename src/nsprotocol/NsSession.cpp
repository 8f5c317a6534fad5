/*
 * Stacks the name-server layer on the session's channel layer and makes the session its error and
 * upper handler, so deliveries and errors come back through this object. Received packages go to
 * the single registered callback. Disconnect clears the callback before calling it.
 */
#include "nsprotocol/NsSession.h"

CNsSession::CNsSession(CReactor* reactor, CChannel* channel)
    : CSession(reactor, channel, NS_SESSION_BUFFER_SIZE), m_pNsProtocol(new CNsProtocol(reactor)), m_pHandler(nullptr) {
  m_pNsProtocol->AttachLower(m_pChannelProtocol, 0);
  m_pNsProtocol->RegisterErrorHandler(this);
  m_pNsProtocol->RegisterUpperHandler(this);
}

CNsSession::~CNsSession() { delete m_pNsProtocol; }

int CNsSession::Send(CNsPackage* package) { return m_pNsProtocol->Send(package, nullptr); }

int CNsSession::HandlePackage(CPackage* package, CProtocol* protocol) {
  // Packages from any other layer, or with no handler registered, are dropped with 0.
  if (protocol != m_pNsProtocol || m_pHandler == nullptr) return 0;
  return m_pHandler->HandlePackage(static_cast<CNsPackage*>(package), this);
}

void CNsSession::Disconnect(int reason) {
  // A failed flush comes back here with the write error as reason: the
  // handler has been told already.
  CNsSessionCallback* handler = m_pHandler;
  // Cleared before the call, so a disconnect reentered from the handler or from the base class's
  // flush finds no handler and does not notify again.
  m_pHandler = nullptr;
  if (handler != nullptr) handler->OnNsSessionDisconnected(reason);
  CSession::Disconnect(reason);
}
