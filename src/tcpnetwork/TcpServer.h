// The TCP acceptor. It cannot be built in this system: construction stops
// the process before the socket is bound.
#ifndef QBNC_TCPNETWORK_TCPSERVER_H
#define QBNC_TCPNETWORK_TCPSERVER_H

#include "network/ServerBase.h"

class CTcpServer : public CServerBase {
 public:
  explicit CTcpServer(CServiceName* name);
  // Closes the listening socket.
  ~CTcpServer() override;

  CChannel* Accept(int wait) override;
  int GetId() override;
  virtual CChannel* CreateChannel(int fd);

 private:
  int m_nSocket;
};

#endif
