/*
 * UDP session base: owns the channel and the channel layer built on it, and turns a channel read
 * or write error into a one-time disconnect. The disconnect closes the channel, tells the
 * callback, then posts a delete to itself, so HandleEvent frees the object later.
 */
#include "ptopudpchannelprotocol/PTOPUdpSession.h"

#include <ctime>

#include "channelprotocol/ChannelProtocol.h"
#include "channelprotocol/Session.h"
#include "network/Channel.h"
#include "utility/Error.h"

unsigned int g_dwPTOPUdpSessionIDBase = 0;

namespace {

// Relaxed atomic increment: each call gets its own value, even across threads.
unsigned int NextUdpSessionIDBase() { return __atomic_add_fetch(&g_dwPTOPUdpSessionIDBase, 1u, __ATOMIC_RELAXED); }

// Runs in the initializer list, before the channel layer is built on the channel.
CChannel* RequireChannel(CChannel* channel) {
  if (channel == nullptr) {
    FatalDesignError("CJVWControl can't use NULL channel", 12, "ptopudpchannelprotocol/PTOPUdpSession");
  }
  return channel;
}

}  // namespace

// The id puts the low 16 bits of the seconds clock above the counter: a clock ending 0x1234 and
// counter 7 give 0x12340007.
CPTOPUdpSession::CPTOPUdpSession(CReactor* reactor, CChannel* channel, int size)
    : CEventHandler(reactor),
      m_nSessionID((static_cast<unsigned int>(time(nullptr)) << 16) + NextUdpSessionIDBase()),
      m_pChannel(RequireChannel(channel)),
      m_pChannelProtocol(new CPTOPUdpChannelProtocol(reactor, channel, size)),
      m_pCallback(nullptr),
      m_bSuspendRead(false),
      m_bDisconnected(false),
      m_pLogFile(nullptr) {
  m_pChannelProtocol->RegisterErrorHandler(this);
}

CPTOPUdpSession::~CPTOPUdpSession() {
  // The layer goes first because it holds the channel; the log is closed while the channel still
  // exists.
  delete m_pChannelProtocol;
  m_pChannel->Disconnect();
  if (m_pLogFile != nullptr) CloseChannelLogFile();
  delete m_pChannel;
}

int CPTOPUdpSession::HandleInput() { return m_pChannelProtocol->HandleInput(); }

int CPTOPUdpSession::HandleOutput() { return m_pChannelProtocol->HandleOutput(); }

void CPTOPUdpSession::GetIds(int* readId, int* writeId) {
  m_pChannelProtocol->GetIds(readId, writeId);
  if (m_bSuspendRead) *readId = 0;
}

int CPTOPUdpSession::HandleEvent(int eventId, unsigned int, void*) {
  switch (eventId) {
    case EVENT_CHANNEL_READ_ERROR:
    case EVENT_CHANNEL_WRITE_ERROR:
      Disconnect(eventId);
      break;
    case EVENT_SESSION_DELETE:
      // Only this posted event frees the session; nothing touches members after the delete.
      delete this;
      break;
    default:
      break;
  }
  return 0;
}

void CPTOPUdpSession::Disconnect(int reason) {
  // This guard means a second error or call neither notifies twice nor posts a second delete.
  if (m_bDisconnected) return;
  m_bDisconnected = true;
  m_pChannel->Disconnect();
  OnChannelLost(reason);
  // The read error arrives from inside this session's own input: the
  // reactor and the layers still stand on it until they return.
  PostEvent(EVENT_SESSION_DELETE, 0, this);
}

void CPTOPUdpSession::OnChannelLost(int reason) {
  if (m_pCallback != nullptr) m_pCallback->OnSessionDisconnected(this, reason);
}

bool CPTOPUdpSession::OpenChannelLogFile(const char* path, const char* name) {
  return OpenChannelLog(m_pChannel, &m_pLogFile, path, name);
}

void CPTOPUdpSession::CloseChannelLogFile() { CloseChannelLog(m_pChannel, &m_pLogFile); }
