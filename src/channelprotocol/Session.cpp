/*
 * Wires a channel to its channel protocol layer and serves it for the reactor: input, output and
 * poll ids go straight to that layer, whose read and write failures come back here as events. Each
 * such failure, or an owner's call, runs Disconnect once, which closes the channel, tells the
 * callback and posts EVENT_SESSION_DELETE to itself, so the session is deleted only when that
 * event is handled.
 */
#include "channelprotocol/Session.h"

#include <ctime>

#include "network/Channel.h"
#include "utility/Error.h"

unsigned int g_dwSessionIDBase = 0;

namespace {

// Each API object and receiver creates its sessions on its own reactor
// thread, so two may take a number at the same moment.
unsigned int NextSessionIDBase() { return __atomic_add_fetch(&g_dwSessionIDBase, 1u, __ATOMIC_RELAXED); }

CChannel* RequireChannel(CChannel* channel) {
  if (channel == nullptr) FatalDesignError("CJVWControl can't use NULL channel", 18, "channelprotocol/Session");
  return channel;
}

}  // namespace

// The id puts the time in seconds above the low 16 bits and adds the counter: at time 2 with
// counter 5 it is 131072 + 5 = 131077.
CSession::CSession(CReactor* reactor, CChannel* channel, int bufferSize)
    : CEventHandler(reactor),
      m_nSessionID((static_cast<unsigned int>(time(nullptr)) << 16) + NextSessionIDBase()),
      m_pChannel(RequireChannel(channel)),
      m_pChannelProtocol(new CChannelProtocol(reactor, channel, bufferSize)),
      m_pCallback(nullptr),
      m_bSuspendRead(false),
      m_bDisconnected(false),
      m_pLogFile(nullptr) {
  m_pChannelProtocol->RegisterErrorHandler(this);
}

// The channel layer goes before the channel, because it holds a pointer to the channel.
CSession::~CSession() {
  delete m_pChannelProtocol;
  m_pChannel->Disconnect();
  if (m_pLogFile != nullptr) CloseChannelLogFile();
  delete m_pChannel;
}

int CSession::HandleInput() { return m_pChannelProtocol->HandleInput(); }

int CSession::HandleOutput() { return m_pChannelProtocol->HandleOutput(); }

// Suspending read clears only the read id, so queued bytes still go out.
void CSession::GetIds(int* readId, int* writeId) {
  m_pChannelProtocol->GetIds(readId, writeId);
  if (m_bSuspendRead) *readId = 0;
}

int CSession::HandleEvent(int eventId, unsigned int, void*) {
  switch (eventId) {
    case EVENT_CHANNEL_READ_ERROR:
    case EVENT_CHANNEL_WRITE_ERROR:
      Disconnect(eventId);
      break;
    case EVENT_SESSION_DELETE:
      delete this;
      break;
    default:
      break;
  }
  return 0;
}

void CSession::Disconnect(int reason) {
  if (m_bDisconnected.load()) return;
  // A failed flush has already disconnected the session with 0x1002
  // through its write error event.
  if (reason == 0 && m_pChannelProtocol->Flush() < 0) return;
  // The exchange lets only one of two racing callers go on to close, notify and post.
  if (m_bDisconnected.exchange(true)) return;
  m_pChannelProtocol->DisconnectChannel();
  OnChannelLost(reason);
  PostEvent(EVENT_SESSION_DELETE, 0, this);
}

void CSession::OnChannelLost(int reason) {
  if (m_pCallback != nullptr) m_pCallback->OnSessionDisconnected(this, reason);
}

bool CSession::OpenChannelLogFile(const char* path, const char* name) {
  return OpenChannelLog(m_pChannel, &m_pLogFile, path, name);
}

void CSession::CloseChannelLogFile() { CloseChannelLog(m_pChannel, &m_pLogFile); }
