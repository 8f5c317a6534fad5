// A UDP session: a peer-to-peer UDP channel with its stack of layers,
// served by a reactor. A read failure or the owner disconnects it; it tells
// its callback and then deletes itself through its own posted event, so
// that it is never deleted inside its own input chain.
#ifndef QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPSESSION_H
#define QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPSESSION_H

#include <cstdio>

#include "event/EventHandler.h"
#include "ptopudpchannelprotocol/PTOPUdpChannelProtocol.h"

class CChannel;
class CPTOPUdpSession;

class CPTOPUdpSessionCallback {
 public:
  virtual void OnSessionConnected(CPTOPUdpSession* session) = 0;
  // The session is still valid here and deleted later.
  virtual void OnSessionDisconnected(CPTOPUdpSession* session, int reason) = 0;
  virtual void OnSessionWarning(CPTOPUdpSession* session, int event, int param) = 0;

 protected:
  ~CPTOPUdpSessionCallback() {}
};

// Apart from the counter of the TCP sessions.
extern unsigned int g_dwPTOPUdpSessionIDBase;

class CPTOPUdpSession : public CEventHandler {
 public:
  // Takes the channel, which must not be null.
  CPTOPUdpSession(CReactor* reactor, CChannel* channel, int size);
  // Deletes the channel layer, then disconnects and deletes the channel.
  ~CPTOPUdpSession() override;

  int HandleInput() override;
  int HandleOutput() override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  void GetIds(int* readId, int* writeId) override;
  // Closes the channel, tells the callback and queues the delete. Runs once.
  virtual void Disconnect(int reason);
  virtual void OnChannelLost(int reason);

  void SuspendRead(bool suspend) { m_bSuspendRead = suspend; }
  // Logs the channel's traffic to "<path><name>.slog"; false when the file
  // cannot be opened or its name does not fit 512 bytes.
  bool OpenChannelLogFile(const char* path, const char* name);
  void CloseChannelLogFile();

  bool IsDisconnected() const { return m_bDisconnected; }
  unsigned int GetSessionID() const { return m_nSessionID; }
  CChannel* GetChannel() const { return m_pChannel; }
  CPTOPUdpChannelProtocol* GetChannelProtocol() const { return m_pChannelProtocol; }
  CPTOPUdpSessionCallback* GetSessionCallback() const { return m_pCallback; }
  void SetSessionCallback(CPTOPUdpSessionCallback* callback) { m_pCallback = callback; }

 protected:
  unsigned int m_nSessionID;
  CChannel* m_pChannel;                        // owned
  CPTOPUdpChannelProtocol* m_pChannelProtocol;  // owned
  CPTOPUdpSessionCallback* m_pCallback;
  bool m_bSuspendRead;

 private:
  bool m_bDisconnected;
  FILE* m_pLogFile;
};

#endif
