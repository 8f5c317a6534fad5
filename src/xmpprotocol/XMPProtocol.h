// The framing layer above the channel: cuts the byte stream into XMP
// frames, frames what the layers above send, and keeps the connection
// alive with heartbeats, a silence warning and a read time-out.
#ifndef QBNC_XMPPROTOCOL_XMPPROTOCOL_H
#define QBNC_XMPPROTOCOL_XMPPROTOCOL_H

#include "channelprotocol/Protocol.h"
#include "event/Mutex.h"
#include "xmpprotocol/XMPPackage.h"

// Sent synchronously to the session, with the layer as data.
const int EVENT_HEARTBEAT_TIMEOUT = 0x2001;
const int EVENT_HEARTBEAT_SEND_ERROR = 0x2002;
const int EVENT_XMP_FRAME_ERROR = 0x2003;
const int EVENT_HEARTBEAT_WARNING = 0x2101;

const int XMP_HEARTBEAT_TIMER = 1;

class CXMPProtocol final : public CProtocol {
 public:
  explicit CXMPProtocol(CReactor* reactor);
  ~CXMPProtocol() override;

  // Every frame of the connection: the receive loop with direct calls.
  int HandlePackage(CPackage* package, CProtocol* lower) override;
  int Pop(CPackage* package) override;
  int OnRecvErrorPackage(CPackage* package) override;
  int Push(CPackage* package, CProtocol* upper) override;
  void OnTimer(int timerId) override;

  void SetHeartbeatTimeout(unsigned int timeout);
  void EnableHeartbeat(bool enable);
  void SetHeartbeatMode(unsigned int mode) { m_nHeartbeatMode = mode; }
  void SetReadTimeOutSeconds(long seconds) { m_nReadTimeOutSeconds = seconds; }
  void SetWriteTimeOutSeconds(long seconds) { m_nWriteTimeOutSeconds = seconds; }
  int SendHeartbeat();
  int SendWriteTimeout(unsigned int value);
  // Applies a received write time-out (tag 7 with 4 bytes of data).
  void SetWriteTimeout(CXMPPackage* package);

  // Everything that sends through this layer holds this lock for the whole
  // send: the send packages and scratch buffers of the layers above and
  // this layer's last-write time are shared by all senders, and a frame
  // must reach the channel whole. The holder may take it again.
  CRecursiveMutex& GetSendLock() { return m_lockSend; }

  // The clock in whole seconds: the reactor's, the system's without a
  // reactor, or one set here (tests drive the timer with it).
  typedef unsigned int (*TClock)(void* context);
  void SetClock(TClock clock, void* context);
  unsigned int GetCurrentSecond();

  unsigned int GetReadTimeout() const { return m_nReadTimeout; }
  unsigned int GetWarningTime() const { return m_nWarningTime; }
  unsigned int GetWriteInterval() const { return m_nWriteInterval; }
  unsigned int GetLastRead() const { return m_nLastReadTime; }

 private:
  // Every whole frame received counts as a sign of life.
  void StampRead() {
    unsigned int now = GetCurrentSecond();
    m_nLastReadTime = now;
    m_nLastWarnTime = now;
  }
  // Builds the frame with the given extension and sends it; the caller
  // holds the send lock.
  int SendControlFrame(unsigned char tag, unsigned char length, const unsigned char* data);

  unsigned int m_nLastWriteTime;
  unsigned int m_nLastReadTime;
  unsigned int m_nLastWarnTime;
  bool m_bHeartbeatEnabled;
  unsigned int m_nWriteInterval;
  unsigned int m_nReadTimeout;
  unsigned int m_nWarningTime;
  unsigned int m_nHeartbeatMode;
  long m_nReadTimeOutSeconds;
  long m_nWriteTimeOutSeconds;
  TClock m_pClock;
  void* m_pClockContext;
  CXMPPackage m_controlPackage;  // heartbeats and write time-outs
  CRecursiveMutex m_lockSend;
};

#endif
