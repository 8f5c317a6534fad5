/*
 * Stacks the XMP framing layer on the session's channel layer and turns that layer's fatal events
 * into disconnects.
 */
#include "xmpprotocol/XMPSession.h"

CXMPSession::CXMPSession(CReactor* reactor, CChannel* channel)
    : CSession(reactor, channel, XMP_SESSION_BUFFER_SIZE), m_pXMPProtocol(new CXMPProtocol(reactor)) {
  m_pXMPProtocol->AttachLower(m_pChannelProtocol, 0);
  // The session receives the framing layer's error events here, so they reach HandleEvent below.
  m_pXMPProtocol->RegisterErrorHandler(this);
}

CXMPSession::~CXMPSession() { delete m_pXMPProtocol; }

int CXMPSession::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_HEARTBEAT_TIMEOUT:
    case EVENT_HEARTBEAT_SEND_ERROR:
    case EVENT_XMP_FRAME_ERROR:
      Disconnect(eventId);
      return 0;
    default:
      return CSession::HandleEvent(eventId, param, data);
  }
}
