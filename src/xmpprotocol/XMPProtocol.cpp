/*
 * Frames traffic between a connection and the layers above it, and keeps the link alive. Push sets
 * each outgoing frame's type to the sending layer's active id. HandlePackage splits received bytes
 * into frames and hands each one to the upper layer of that type. Type 0 frames are control frames
 * carrying a heartbeat or the peer's write interval. A periodic timer reports the peer dead after
 * m_nReadTimeout silent seconds, sends a heartbeat after m_nWriteInterval seconds without writing,
 * and raises warnings in between. Send-side times and intervals are changed under the recursive
 * m_lockSend.
 */
#include "xmpprotocol/XMPProtocol.h"

#include <ctime>

#include "event/Reactor.h"
#include "utility/Logger.h"

namespace {

const int kHeartbeatInterval = 1000;
const unsigned int kDefaultWriteInterval = 15;
const unsigned int kDefaultReadTimeout = 30;
const unsigned int kDefaultWarningTime = 20;
const unsigned int kMinReadTimeout = 4;

}  // namespace

// The header reserve of 4 + 2 + 127 = 133 bytes leaves room in front of any content for the header
// and the largest extension.
CXMPProtocol::CXMPProtocol(CReactor* reactor)
    : CProtocol(reactor, XMP_HEADER_LENGTH + 2 + XMP_MAX_EXT_LENGTH, new CXMPPackage, new CXMPPackage),
      m_nLastWriteTime(0),
      m_nLastReadTime(0),
      m_nLastWarnTime(0),
      m_bHeartbeatEnabled(true),
      m_nWriteInterval(kDefaultWriteInterval),
      m_nReadTimeout(kDefaultReadTimeout),
      m_nWarningTime(kDefaultWarningTime),
      m_nHeartbeatMode(0),
      m_nReadTimeOutSeconds(0),
      m_nWriteTimeOutSeconds(0),
      m_pClock(nullptr),
      m_pClockContext(nullptr) {
  // The control package carries no content, only head room for its header and extension.
  m_controlPackage.ConstructAllocate(0, GetHdrReserve());
  unsigned int now = GetCurrentSecond();
  // Starting every stamp at the present time keeps the first timer tick from reading a zero stamp
  // as a long silence.
  m_nLastWriteTime = m_nLastReadTime = m_nLastWarnTime = now;
  SetTimer(XMP_HEARTBEAT_TIMER, kHeartbeatInterval);
}

CXMPProtocol::~CXMPProtocol() { KillTimer(XMP_HEARTBEAT_TIMER); }

void CXMPProtocol::SetClock(TClock clock, void* context) {
  m_pClock = clock;
  m_pClockContext = context;
  // Stamps taken from the previous clock cannot be compared with the new clock, so all three are
  // restarted from it.
  unsigned int now = GetCurrentSecond();
  CLockGuard<CRecursiveMutex> guard(m_lockSend);
  m_nLastWriteTime = m_nLastReadTime = m_nLastWarnTime = now;
}

// An installed clock comes first, then the reactor's clock, then the system time.
unsigned int CXMPProtocol::GetCurrentSecond() {
  if (m_pClock != nullptr) return m_pClock(m_pClockContext);
  if (m_pReactor != nullptr) return m_pReactor->GetClockSeconds();
  return static_cast<unsigned int>(time(nullptr));
}

// The frame loop. A data frame for an upper layer that takes windows goes
// to it straight from the received bytes; every other frame is set up in
// the receive package and goes through Pop, as a package.
int CXMPProtocol::HandlePackage(CPackage* package, CProtocol*) {
  CXMPPackage* frame = static_cast<CXMPPackage*>(m_pRecvPackage);
  int result = 0;
  bool stamped = false;  // the clock is read once a delivery: it moves by the pass
  while (package->Length() > 0) {
    char* head = package->Address();
    int n = frame->ReadHeader(head, package->Length());
    if (n == -1) break;  // incomplete: wait for more bytes
    // A negative result other than -1 is -2 or -3, a broken frame, and it ends the whole delivery.
    if (n < 0) {
      OnRecvErrorPackage(package);
      return n;
    }
    char* tail = head + n;
    // A frame ends at tail, and its content is its last ContentLength bytes. For example, a 4-byte
    // header, a 6-byte extension and 10 bytes of content give n = 20, and content starts 10 bytes
    // after head.
    char* content = tail - frame->GetHeader().ContentLength;
    unsigned int type = frame->GetHeader().Type;
    // Type 0 is a control frame, so it never goes to an upper layer and always takes the package
    // path.
    CProtocol* upper = type != 0 ? FindUpper(type) : nullptr;
    int r;
    if (upper != nullptr && upper->TakesWindows()) {
      if (!stamped) {
        StampRead();
        stamped = true;
      }
      r = upper->HandleWindow(package->GetPackageBuffer(), content, tail);
    } else {
      frame->AttachWindow(package->GetPackageBuffer(), content, tail);
      r = Pop(frame);
      // The window is released after each frame so the receive package does not keep holding the
      // received buffer.
      frame->BufRelease();
    }
    if (r < 0) return r;  // refused: the frame stays for the next delivery
    package->Pop(n);
    // The result is the last frame's result, or 0 when no complete frame arrived.
    result = r;
  }
  return result;
}

int CXMPProtocol::Pop(CPackage* package) {
  CXMPPackage* frame = static_cast<CXMPPackage*>(package);
  // Every frame, heartbeats included, refreshes the read time here.
  StampRead();
  if (frame->GetHeader().Type != 0) return PopTo(package, frame->GetHeader().Type);
  TXMPExtHeader& ext = frame->GetExtHeader();
  if (ext.Tag == XMPTagWriteTimeout) {
    // A write-timeout tag with any length other than 4 is dropped, and 0 is still returned.
    if (ext.TagLength == 4) SetWriteTimeout(frame);
    return 0;
  }
  return CProtocol::Pop(package);
}

void CXMPProtocol::SetWriteTimeout(CXMPPackage* package) {
  const unsigned char* d = package->GetExtHeader().Data;
  // The four data bytes are read big-endian, the inverse of SendWriteTimeout. For example, 0, 0,
  // 0, 15 gives 15.
  unsigned int value = (static_cast<unsigned int>(d[0]) << 24) | (static_cast<unsigned int>(d[1]) << 16) |
                       (static_cast<unsigned int>(d[2]) << 8) | d[3];
  {
    CLockGuard<CRecursiveMutex> guard(m_lockSend);
    m_nWriteInterval = value;
  }
  if ((m_nHeartbeatMode & 1) != 0) {
    // When mode bit 0 is set, the read timeout follows the peer's write interval. For example, 15
    // gives 3 * 15 + 4 = 49, and SetHeartbeatTimeout then sends (49 - 1) / 3 = 16 back.
    unsigned int timeout = 3 * value + 4;
    if (timeout != m_nReadTimeout) SetHeartbeatTimeout(timeout);
  }
}

int CXMPProtocol::OnRecvErrorPackage(CPackage*) {
  NotifyError(EVENT_XMP_FRAME_ERROR, 0, this);
  return 0;
}

int CXMPProtocol::Push(CPackage* package, CProtocol* upper) {
  CLockGuard<CRecursiveMutex> guard(m_lockSend);
  CXMPPackage* send = static_cast<CXMPPackage*>(m_pSendPackage);
  send->SetType(static_cast<unsigned char>(upper != nullptr ? upper->GetActiveID() : 0));
  // Clearing the extension keeps a data frame from carrying a control tag left over from an
  // earlier send.
  send->ClearExtHeader();
  // Every data write counts as activity, so no heartbeat is sent while data is flowing.
  m_nLastWriteTime = GetCurrentSecond();
  return CProtocol::Push(package, upper);
}

int CXMPProtocol::SendControlFrame(unsigned char tag, unsigned char length, const unsigned char* data) {
  // Callers hold m_lockSend, so the one shared control package is not rebuilt by two threads at
  // once.
  m_controlPackage.Clear();
  m_controlPackage.SetType(0);
  // The result is not checked: both callers pass 0 or 4 bytes, well under the 125-byte limit.
  m_controlPackage.SetExtHeader(tag, length, data);
  m_nLastWriteTime = GetCurrentSecond();
  return Send(&m_controlPackage, nullptr);
}

int CXMPProtocol::SendHeartbeat() {
  CLockGuard<CRecursiveMutex> guard(m_lockSend);
  return SendControlFrame(XMPTagHeartbeat, 0, nullptr);
}

int CXMPProtocol::SendWriteTimeout(unsigned int value) {
  unsigned char data[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                           static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
  CLockGuard<CRecursiveMutex> guard(m_lockSend);
  return SendControlFrame(XMPTagWriteTimeout, 4, data);
}

void CXMPProtocol::OnTimer(int timerId) {
  if (timerId != XMP_HEARTBEAT_TIMER) return;
  unsigned int now = GetCurrentSecond();
  // The dead-peer check comes first and returns, so no heartbeat or warning follows on that tick.
  if (now - m_nLastReadTime > m_nReadTimeout) {
    if (UseNetConnectLog) {
      CLogger::GetInstance()->output(7, "Heartbeat Receive Timeout, CurrentTime=%lu LastTime=%lu\n",
                                     static_cast<unsigned long>(now), static_cast<unsigned long>(m_nLastReadTime));
    }
    NotifyError(EVENT_HEARTBEAT_TIMEOUT, 0, this);
    return;
  }
  int sent = 0;
  {
    CLockGuard<CRecursiveMutex> guard(m_lockSend);
    // For example, with an interval of 15 and a last write at 100, a heartbeat goes out on the
    // first tick at 115 or later.
    if (now - m_nLastWriteTime >= m_nWriteInterval) {
      if (UseNetConnectLog) CLogger::GetInstance()->output(7, "Send Heartbeat %d\n", static_cast<int>(now));
      sent = SendControlFrame(XMPTagHeartbeat, 0, nullptr);
      m_nLastWriteTime = now;
    }
  }
  // A failed heartbeat send is reported in place of that tick's warning check.
  if (sent < 0) {
    NotifyError(EVENT_HEARTBEAT_SEND_ERROR, 0, this);
    return;
  }
  // Warnings are timed from the last warning. For example, with a warning time of 20 and the last
  // warning at 100, a tick at 121 reports 21 seconds and restarts the count.
  if (now - m_nLastWarnTime > m_nWarningTime) {
    if (UseNetConnectLog) {
      CLogger::GetInstance()->output(7, "Heartbeat Receive Warning, CurrentTime=%lu LastTime=%lu\n",
                                     static_cast<unsigned long>(now), static_cast<unsigned long>(m_nLastWarnTime));
    }
    unsigned int silence = now - m_nLastWarnTime;
    m_nLastWarnTime = now;
    NotifyError(EVENT_HEARTBEAT_WARNING, silence, this);
  }
}

void CXMPProtocol::SetHeartbeatTimeout(unsigned int timeout) {
  if (timeout == m_nReadTimeout) return;
  unsigned int value;
  if (timeout >= kMinReadTimeout) {
    m_nReadTimeout = timeout;
    // The peer is asked to write at an interval such that three intervals fit inside the read
    // timeout. For example, 30 gives (30 - 1) / 3 = 9.
    value = (timeout - 1) / 3;
  } else {
    // Requests below 4 seconds are raised to 4, and the peer is asked to write every second.
    m_nReadTimeout = kMinReadTimeout;
    value = 1;
  }
  // The warning time is half of the requested timeout, not the raised one. For example, 30 gives
  // 15, while 2 gives 1 even though the read timeout becomes 4.
  m_nWarningTime = timeout / 2;
  SendWriteTimeout(value);
}

void CXMPProtocol::EnableHeartbeat(bool enable) {
  // An unchanged setting returns early, so the timer is never set twice or killed twice.
  if (enable == m_bHeartbeatEnabled) return;
  m_bHeartbeatEnabled = enable;
  if (enable) {
    SetTimer(XMP_HEARTBEAT_TIMER, kHeartbeatInterval);
  } else {
    KillTimer(XMP_HEARTBEAT_TIMER);
  }
}
