/*
 * Stacks a compression protocol on the inherited XMP protocol and a QBNC protocol on the
 * compression one, then makes the session the QBNC protocol's error and upper handler. Packages
 * coming up from QBNC go to the registered package handler. Package errors disconnect, heartbeat
 * warnings reach the session callback, and other events go to the XMP session. Publishing,
 * clearing, unpublishing, compression changes and direct sends take the XMP protocol's send lock.
 * GetIds, on the reactor, publishes what the flows hold once no write is pending.
 */
#include "qbncprotocol/QBNCSession.h"

namespace {
const unsigned int kCompressActiveId = 2;
const unsigned int kQBNCActiveId = 1;
}  // namespace

CQBNCSession::CQBNCSession(CReactor* reactor, CChannel* channel)
    : CXMPSession(reactor, channel),
      m_pQBNCProtocol(nullptr),
      m_pCompressProtocol(new CCompressProtocol(reactor)),
      m_pPackageHandler(nullptr),
      m_nVersion(0) {
  // Compression is attached under id 2 and QBNC under id 1; SetCompressMethod sets the method for
  // id 1, the id under which QBNC is attached.
  m_pCompressProtocol->AttachLower(m_pXMPProtocol, kCompressActiveId);
  m_pQBNCProtocol = new CQBNCProtocol(reactor);
  m_pQBNCProtocol->AttachLower(m_pCompressProtocol, kQBNCActiveId);
  m_pQBNCProtocol->RegisterErrorHandler(this);
  m_pQBNCProtocol->RegisterUpperHandler(this);
}

CQBNCSession::~CQBNCSession() {
  // The upper layer is deleted first, the reverse of the order in which the constructor built
  // them.
  delete m_pQBNCProtocol;
  delete m_pCompressProtocol;
}

int CQBNCSession::HandlePackage(CPackage* package, CProtocol* protocol) {
  // Only packages from the QBNC layer are passed on; anything else, or a session with no handler,
  // yields 0.
  if (protocol != m_pQBNCProtocol || m_pPackageHandler == nullptr) return 0;
  return m_pPackageHandler->HandlePackage(static_cast<CQBNCPackage*>(package), this);
}

int CQBNCSession::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_QBNC_PACKAGE_ERROR:
      // The reason is non-zero, so Disconnect clears the flows without a final publish.
      Disconnect(eventId);
      return 0;
    case EVENT_HEARTBEAT_WARNING:
      if (m_pCallback != nullptr) m_pCallback->OnSessionWarning(this, eventId, static_cast<int>(param));
      return 0;
    default:
      // Heartbeat and frame failures, and the channel's, come back to
      // Disconnect below.
      CXMPSession::HandleEvent(eventId, param, data);
      return 0;
  }
}

void CQBNCSession::GetIds(int* readId, int* writeId) {
  CSession::GetIds(readId, writeId);
  // A non-zero writeId means a write is already pending; the flows are published on a later call,
  // once it has been written.
  if (*writeId != 0 || IsDisconnected()) return;
  // The end points change on this thread only, so they are looked at
  // without the lock; an application thread that publishes holds it.
  if (!m_pQBNCProtocol->HasUnpublished()) return;
  PublishSendLocked();
  // Read again so that any write the publish queued is reported.
  CSession::GetIds(readId, writeId);
}

bool CQBNCSession::PublishIfIdle() {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  // With bytes still waiting in the channel nothing is published here; GetIds on the reactor does
  // it once they are written.
  if (IsDisconnected() || m_pChannelProtocol->IsWriteBusy()) return false;
  m_pQBNCProtocol->PublishSend();
  return m_pQBNCProtocol->HasUnpublished();
}

void CQBNCSession::Disconnect(int reason) {
  if (IsDisconnected()) return;
  // Only a reason of 0 flushes the flows; they are cleared afterwards, before the base class
  // reports the disconnect.
  if (reason == 0) PublishSendLocked();
  ClearLocked();
  CSession::Disconnect(reason);
}

void CQBNCSession::PublishSendLocked() {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  m_pQBNCProtocol->PublishSend();
}

void CQBNCSession::ClearLocked() {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  m_pQBNCProtocol->Clear();
}

void CQBNCSession::Publish(CReadOnlyFlow* flow, unsigned short series, int startId) {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  m_pQBNCProtocol->Publish(flow, series, startId);
}

void CQBNCSession::UnPublish(unsigned short series) {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  m_pQBNCProtocol->UnPublish(series);
}

void CQBNCSession::RegisterSubscriber(CQBNCSubscriber* subscriber) { m_pQBNCProtocol->RegisterSubscriber(subscriber); }

void CQBNCSession::UnRegisterSubscriber(CQBNCSubscriber* subscriber) {
  m_pQBNCProtocol->UnRegisterSubscriber(subscriber);
}

void CQBNCSession::SetCommPhaseNo(unsigned short phase) { m_pQBNCProtocol->SetCommPhaseNo(phase); }

void CQBNCSession::SetCompressMethod(unsigned char method) {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  m_pCompressProtocol->SetCompressMethod(static_cast<unsigned char>(kQBNCActiveId), method);
}

int CQBNCSession::SendRequestPackage(CQBNCPackage* package) {
  CLockGuard<CRecursiveMutex> guard(m_pXMPProtocol->GetSendLock());
  // A session already disconnected writes nothing more; the owner learns
  // of the loss through its callback.
  if (IsDisconnected()) return -1;
  return m_pQBNCProtocol->Send(package, nullptr);
}

CQBNCPackage* CQBNCSession::CreatePackage() {
  return CQBNCPackage::CreatePackage(m_pQBNCProtocol->GetHdrReserve());
}
