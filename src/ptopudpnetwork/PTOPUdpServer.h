// The acceptor side of peer-to-peer UDP: one socket shared by a channel per
// known peer. Its socket is never bound, so constructing one stops the
// process; nothing in the library asks for one.
#ifndef QBNC_PTOPUDPNETWORK_PTOPUDPSERVER_H
#define QBNC_PTOPUDPNETWORK_PTOPUDPSERVER_H

#include <netinet/in.h>

#include <map>
#include <string>

#include "event/Mutex.h"
#include "network/ServerBase.h"

class CPTOPUdpServer : public CServerBase {
 public:
  explicit CPTOPUdpServer(CServiceName* name);
  ~CPTOPUdpServer() override;

  // A channel for the source of the next waiting datagram when that source
  // is new; the datagram stays queued for it.
  CChannel* Accept(int wait) override;
  int GetId() override { return m_nSocket; }
  // False for the zero address or a known peer.
  virtual bool registerClient(const sockaddr_in& peer);
  virtual void removeClient(const sockaddr_in& peer);
  virtual CChannel* CreateChannel(int fd, const sockaddr_in& peer);

 private:
  static std::string PeerKey(const sockaddr_in& peer);

  int m_nSocket;
  CMutex m_lock;
  std::map<std::string, unsigned short> m_peers;
};

#endif
