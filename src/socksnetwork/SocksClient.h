// The SOCKS connector: negotiates a CONNECT to the front with the proxy on
// a socket connected to the proxy; the socket then carries a plain TCP
// channel to the front.
#ifndef QBNC_SOCKSNETWORK_SOCKSCLIENT_H
#define QBNC_SOCKSNETWORK_SOCKSCLIENT_H

#include "tcpnetwork/TcpClient.h"

class CSocksClient : public CTcpClient {
 public:
  CSocksClient();
  ~CSocksClient() override;

  // Connects to the proxy (blocking, at most 5 s), then negotiates; the
  // socket is closed when either fails.
  CChannel* Connect(CServiceName* name) override;
  // Negotiates on a socket the caller connected to the proxy and still
  // owns when the result is null.
  CChannel* Connect(CServiceName* name, int fd) override;
  using CTcpClient::Connect;

 private:
  bool Negotiate(CServiceName* name, int fd);
};

#endif
