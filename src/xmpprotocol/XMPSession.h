// A session with the XMP framing layer on top of its channel layer.
#ifndef QBNC_XMPPROTOCOL_XMPSESSION_H
#define QBNC_XMPPROTOCOL_XMPSESSION_H

#include "channelprotocol/Session.h"
#include "xmpprotocol/XMPProtocol.h"

const int XMP_SESSION_BUFFER_SIZE = 4358;

class CXMPSession : public CSession {
 public:
  CXMPSession(CReactor* reactor, CChannel* channel);
  ~CXMPSession() override;

  // Heartbeat time-out, send error and frame error disconnect the session
  // with the event id as reason.
  int HandleEvent(int eventId, unsigned int param, void* data) override;

  void SetHeartbeatTimeout(unsigned int timeout) { m_pXMPProtocol->SetHeartbeatTimeout(timeout); }
  void SetHeartbeatMode(bool mode) { m_pXMPProtocol->SetHeartbeatMode(mode ? 1 : 0); }
  CXMPProtocol* GetXMPProtocol() const { return m_pXMPProtocol; }

 protected:
  CXMPProtocol* m_pXMPProtocol;  // owned
};

#endif
