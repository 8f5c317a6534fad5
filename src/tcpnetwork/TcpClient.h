// Connects a TCP socket to a location's host and port.
#ifndef QBNC_TCPNETWORK_TCPCLIENT_H
#define QBNC_TCPNETWORK_TCPCLIENT_H

#include "network/ClientBase.h"

class CTcpClient : public CClientBase {
 public:
  CTcpClient();
  ~CTcpClient() override;

  // Blocking connect of at most 5 seconds plus name resolution.
  CChannel* Connect(CServiceName* name) override;
  // Wraps a socket that is already connected; no check, no handshake.
  CChannel* Connect(CServiceName* name, int fd) override;
  using CClientBase::Connect;
  // Where a derived connector puts its own channel and handshake.
  virtual CChannel* CreateChannel(int fd);
};

#endif
