/*
 * Puts a market-data protocol layer on top of a UDP heartbeat session. The session builds a
 * CUdpMDProtocol over the heartbeat protocol, owns it and deletes it. Packages that layer delivers
 * go to the session's package handler when one is set. Requests go down through the same layer,
 * and HandleEvent absorbs the layer's package-error event and the listed event ids without passing
 * them on.
 */
#include "udpmdprotocol/UdpMDSession.h"

CUdpMDProtocol::CUdpMDProtocol(CReactor* reactor)
    : CProtocol(reactor, 0, new CUdpMDPackage, new CUdpMDPackage), m_pCallback(nullptr) {}

CUdpMDProtocol::~CUdpMDProtocol() {}

int CUdpMDProtocol::Pop(CPackage* package) {
  // With a callback set, each package goes to it instead of to the upper layers through
  // CProtocol::Pop.
  if (m_pCallback != nullptr) {
    m_pCallback->HandlePackage(package, this);
    return 0;
  }
  return CProtocol::Pop(package);
}

int CUdpMDProtocol::OnRecvErrorPackage(CPackage*) {
  NotifyError(EVENT_UDP_MD_PACKAGE_ERROR, 0, this);
  return 0;
}

CUdpMDSession::CUdpMDSession(CReactor* reactor, CChannel* channel)
    : CPTOPUdpHeartBeatSession(reactor, channel), m_pMDProtocol(new CUdpMDProtocol(reactor)), m_pPackageHandler(nullptr) {
  m_pMDProtocol->AttachLower(m_pHeartBeatProtocol, 1);
  m_pMDProtocol->RegisterErrorHandler(this);
  m_pMDProtocol->SetDefaultCallback(this);
}

CUdpMDSession::~CUdpMDSession() { delete m_pMDProtocol; }

int CUdpMDSession::HandlePackage(CPackage* package, CProtocol* layer) {
  // Packages from any other layer, or arriving while no handler is set, are dropped with 0.
  if (layer != m_pMDProtocol || m_pPackageHandler == nullptr) return 0;
  return m_pPackageHandler->HandlePackage(static_cast<CUdpMDPackage*>(package), this);
}

int CUdpMDSession::HandleEvent(int eventId, unsigned int param, void* data) {
  if ((eventId >= 0x3001 && eventId <= 0x3003) || eventId == EVENT_UDP_MD_PACKAGE_ERROR) return 0;
  return CPTOPUdpSession::HandleEvent(eventId, param, data);
}

int CUdpMDSession::SendRequestPackage(CUdpMDPackage* package) { return m_pMDProtocol->Send(package, nullptr); }
