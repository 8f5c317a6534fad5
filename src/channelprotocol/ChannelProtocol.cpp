#include "channelprotocol/ChannelProtocol.h"

#include <cstring>

#include "event/Reactor.h"
#include "network/Channel.h"

namespace {

const int kReadPasses = 8;
const int kWritesPerFlush = 8;
const int kMaxWrite = 8192;
const int kMinSendBlock = 20000;
const int kFlushTimer = 1;
const int kFlushInterval = 1000;

}  // namespace

CChannelPackage::CChannelPackage(int size) : m_nSize(size > 0 ? size : 1) { ConstructAllocate(m_nSize, 0); }

CChannelPackage::~CChannelPackage() {}

int CChannelPackage::GetActiveID() { return 0; }

int CChannelPackage::ValidPackage() { return Length(); }

int CChannelPackage::ReadFromChannel(CChannel* channel, int* asked) {
  char* start = GetPackageBuffer()->Data();
  if (asked != nullptr) *asked = 0;
  if (channel->GetType() != CT_STREAM) {
    SetData(start, 0);
    if (asked != nullptr) *asked = m_nSize;
    int n = channel->Read(m_nSize, start);
    if (n > 0) SetData(start, n);
    return n;
  }
  int kept = Length();
  if (kept > 0 && Address() != start) memmove(start, Address(), kept);
  SetData(start, kept);
  // Nothing is free: the layers above cannot take what fills the buffer, so
  // no further byte could ever arrive. That ends the session as a read
  // failure whatever a transport would make of a read of 0 bytes.
  if (kept >= m_nSize) return -1;
  if (asked != nullptr) *asked = m_nSize - kept;
  int n = channel->Read(m_nSize - kept, start + kept);
  if (n > 0) SetData(start, kept + n);
  return n;
}

CChannelProtocol::CChannelProtocol(CReactor* reactor, CChannel* channel, int bufferSize)
    : CProtocol(reactor, 0, nullptr, nullptr),
      m_pChannel(channel),
      m_sendBuffer(bufferSize > kMinSendBlock ? bufferSize : kMinSendBlock),
      m_bWriteBusy(false),
      m_recvPackage(bufferSize) {
  if (channel->GetType() == CT_STREAM) SetTimer(kFlushTimer, kFlushInterval);
}

CChannelProtocol::~CChannelProtocol() {}

int CChannelProtocol::HandleInput() {
  // Bytes a transport holds (decrypted TLS records) raise no readiness on
  // the socket: go on while there are any, each pass takes some of them.
  for (int pass = 0; pass < kReadPasses || m_pChannel->HasPendingInput(); pass++) {
    int asked = 0;
    int n = m_recvPackage.ReadFromChannel(m_pChannel, &asked);
    if (n < 0) {
      NotifyError(EVENT_CHANNEL_READ_ERROR, 0, this);
      return -1;
    }
    // A read that finds nothing ends the pass: what arrives later makes the
    // next poll report the socket again. Only the first read offers what it
    // holds even when nothing new came: a frame refused earlier may be
    // taken now. A socket that gave less than it was asked for has nothing
    // more, so the read that would find that out is left out.
    bool drained = n == 0 && !m_pChannel->HasPendingInput();
    if (drained && pass > 0) break;
    int result = Pop(&m_recvPackage);
    if (result != 0 || drained) return result;
    if (n < asked && m_pChannel->GetType() == CT_STREAM && m_pChannel->ShortReadDrains() &&
        !m_pChannel->HasPendingInput()) {
      return 0;
    }
  }
  return 0;
}

int CChannelProtocol::HandleOutput() { return Flush(); }

void CChannelProtocol::OnTimer(int timerId) {
  if (timerId == kFlushTimer) Flush();
}

void CChannelProtocol::GetIds(int* readId, int* writeId) {
  // Without the send lock: an application thread holds it across its
  // write, and the reactor would spin on it in every pass. The channel is
  // only closed on the reactor thread, and a sender that leaves bytes
  // behind wakes the reactor after it has set the flag.
  if (m_pChannel->Available()) {
    *readId = m_pChannel->GetSelectId();
    *writeId = m_bWriteBusy.load(std::memory_order_acquire) ? m_pChannel->GetSelectId() : 0;
  } else {
    *readId = 0;
    *writeId = 0;
  }
}

int CChannelProtocol::WriteQueued() {
  for (int i = 0; i < kWritesPerFlush; i++) {
    int length = kMaxWrite;
    char* data = m_sendBuffer.GetData(length);
    if (data == nullptr) break;
    int written = m_pChannel->Write(length, data);
    if (written < 0) return written;
    m_sendBuffer.PopFront(written);
    if (written < length) break;
  }
  m_bWriteBusy.store(!m_sendBuffer.IsEmpty(), std::memory_order_release);
  return 0;
}

int CChannelProtocol::Push(CPackage* package, CProtocol*) {
  bool left;
  {
    CLockGuard<CMutex> guard(m_lockSend);
    if (m_pChannel->GetType() != CT_STREAM) {
      int length = package->Length();
      return m_pChannel->Write(length, package->Address()) == length ? 0 : -1;
    }
    // The whole frame goes in under the lock, behind everything queued
    // before it, so frames of different senders never interleave on the
    // wire. A failed write is left for the next flush to report on the
    // reactor thread; this may be an application thread.
    int length = package->Length();
    if (m_sendBuffer.IsEmpty() && length > 0 && length <= kMaxWrite && m_pChannel->CheckConnection()) {
      // Nothing queued: the frame is written from where it lies, as the
      // flush would write it, and only what the socket did not take is
      // queued (all of it after a failure).
      char* data = package->Address();
      int written = m_pChannel->Write(length, data);
      if (written < 0) written = 0;
      if (written < length) m_sendBuffer.PushBack(data + written, length - written);
    } else {
      m_sendBuffer.PushBack(package->Address(), length);
      if (m_pChannel->CheckConnection()) WriteQueued();
    }
    left = !m_sendBuffer.IsEmpty();
    m_bWriteBusy.store(left, std::memory_order_release);
  }
  // What the socket did not take waits for the reactor, which may be
  // polling without the socket's write side: wake it to add that.
  if (left && m_pReactor != nullptr) m_pReactor->Notify();
  return 0;
}

int CChannelProtocol::Flush() {
  int result;
  {
    CLockGuard<CMutex> guard(m_lockSend);
    if (!m_pChannel->CheckConnection()) return 0;
    result = WriteQueued();
  }
  // Outside the lock: the session disconnects inside the event.
  if (result < 0) {
    NotifyError(EVENT_CHANNEL_WRITE_ERROR, 0, this);
    return result;
  }
  return 0;
}

int CChannelProtocol::FlushNoLock() {
  if (!m_pChannel->CheckConnection()) return 0;
  int result = WriteQueued();
  return result < 0 ? result : 0;
}

bool CChannelProtocol::IsWriteBusy() { return m_bWriteBusy.load(std::memory_order_acquire); }

bool CChannelProtocol::DisconnectChannel() {
  CLockGuard<CMutex> guard(m_lockSend);
  return m_pChannel->Disconnect();
}
