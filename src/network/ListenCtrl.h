// Reactor handlers that take the connections of an acceptor.
#ifndef QBNC_NETWORK_LISTENCTRL_H
#define QBNC_NETWORK_LISTENCTRL_H

#include "event/EventHandler.h"

class CChannel;
class CServerBase;

// Polls the acceptor's socket and hands each accepted channel on.
class CListenCtrl : public CEventHandler {
 public:
  // Owns the server.
  CListenCtrl(CReactor* reactor, CServerBase* server);
  ~CListenCtrl() override;

  // The next accepted channel to OnConnected and its result; -1 without one.
  int HandleInput() override;
  void GetIds(int* readId, int* writeId) override;
  virtual int OnConnected(CChannel* channel) = 0;

 protected:
  CServerBase* m_pServer;
};

// A datagram acceptor has one shared channel: it is taken once and handed
// on at every input.
class CUdpListenCtrl : public CEventHandler {
 public:
  // Owns the server and the channel taken from it.
  CUdpListenCtrl(CReactor* reactor, CServerBase* server);
  ~CUdpListenCtrl() override;

  int HandleInput() override;
  void GetIds(int* readId, int* writeId) override;
  virtual int OnConnected(CChannel* channel) = 0;

 protected:
  CServerBase* m_pServer;
  CChannel* m_pChannel;
};

#endif
