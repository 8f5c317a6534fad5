// Opens a peer-to-peer UDP channel: no datagram is exchanged, the socket
// is neither bound nor connected and gets its local port with the first
// datagram sent.
#ifndef QBNC_PTOPUDPNETWORK_PTOPUDPCLIENT_H
#define QBNC_PTOPUDPNETWORK_PTOPUDPCLIENT_H

#include <netinet/in.h>

#include "network/ClientBase.h"

class CPTOPUdpClient : public CClientBase {
 public:
  CPTOPUdpClient();
  ~CPTOPUdpClient() override;

  using CClientBase::Connect;
  // Null, with the error text set, when no socket can be made or the host
  // cannot be resolved; the connecter retries.
  CChannel* Connect(CServiceName* name) override;
  virtual CChannel* CreateChannel(const sockaddr_in& peer);

 private:
  int m_nSocket;
};

#endif
