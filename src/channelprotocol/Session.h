// One connection: a channel with its stack of protocol layers, served by a
// reactor. A failure or an owner's request disconnects it; it tells its
// callback and then deletes itself through its own posted event.
#ifndef QBNC_CHANNELPROTOCOL_SESSION_H
#define QBNC_CHANNELPROTOCOL_SESSION_H

#include <atomic>
#include <cstdio>

#include "channelprotocol/ChannelProtocol.h"
#include "event/EventHandler.h"

class CChannel;
class CSession;

// Posted by a session to itself after a disconnect; handling it deletes
// the session.
const int EVENT_SESSION_DELETE = 0x1003;

class CSessionCallback {
 public:
  virtual void OnSessionConnected(CSession* session) = 0;
  // Reason 0 for a disconnect the owner asked for, else the failure's event
  // id. The session is still valid here and deleted later; the owner drops
  // its references to it now.
  virtual void OnSessionDisconnected(CSession* session, int reason) = 0;
  virtual void OnSessionWarning(CSession* session, int event, int param) = 0;

 protected:
  ~CSessionCallback() {}
};

// Counter behind the session ids; taken atomically, as reactors of several
// objects may create sessions at once.
extern unsigned int g_dwSessionIDBase;

class CSession : public CEventHandler {
 public:
  // Takes the channel, which must not be null.
  CSession(CReactor* reactor, CChannel* channel, int bufferSize);
  // Deletes the channel layer, then disconnects and deletes the channel.
  // Derived sessions delete their layers first, top layer first.
  ~CSession() override;

  int HandleInput() override;
  int HandleOutput() override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  void GetIds(int* readId, int* writeId) override;
  // Reason 0 writes what is queued first. Runs once: later calls do
  // nothing, so the callback is told and the delete queued only once.
  virtual void Disconnect(int reason);
  virtual void OnChannelLost(int reason);

  void SuspendRead(bool suspend) { m_bSuspendRead = suspend; }
  bool IsChannelWriteBusy() { return m_pChannelProtocol->IsWriteBusy(); }
  // Logs the channel's traffic to "<path><name>.slog". False when the file
  // cannot be opened or its name does not fit 512 bytes.
  bool OpenChannelLogFile(const char* path, const char* name);
  void CloseChannelLogFile();

  // True once a Disconnect has closed the channel.
  bool IsDisconnected() const { return m_bDisconnected.load(); }
  unsigned int GetSessionID() const { return m_nSessionID; }
  CChannel* GetChannel() const { return m_pChannel; }
  CChannelProtocol* GetChannelProtocol() const { return m_pChannelProtocol; }
  CSessionCallback* GetSessionCallback() const { return m_pCallback; }
  void SetSessionCallback(CSessionCallback* callback) { m_pCallback = callback; }

 protected:
  unsigned int m_nSessionID;
  CChannel* m_pChannel;                  // owned
  CChannelProtocol* m_pChannelProtocol;  // owned
  CSessionCallback* m_pCallback;
  bool m_bSuspendRead;

 private:
  std::atomic<bool> m_bDisconnected;
  FILE* m_pLogFile;  // opened by OpenChannelLogFile
};

#endif
