// The TLS connector: the TCP connect, then a verified client handshake on
// the shared client context.
#ifndef QBNC_SSLNETWORK_SSLCLIENT_H
#define QBNC_SSLNETWORK_SSLCLIENT_H

#include <openssl/ssl.h>

#include <string>

#include "tcpnetwork/TcpClient.h"

const int DEFAULT_SSL_HANDSHAKE_MS = 5000;

class CSslClient : public CTcpClient {
 public:
  // Holds a reference to the context for its own life.
  explicit CSslClient(SSL_CTX* context);
  ~CSslClient() override;

  // The blocking TCP connect with the handshake; the socket is closed when
  // either fails.
  CChannel* Connect(CServiceName* name) override;
  // The handshake on a socket the caller connected and still owns when
  // the result is null.
  CChannel* Connect(CServiceName* name, int fd) override;
  using CTcpClient::Connect;
  CChannel* CreateChannel(int fd) override;

  // The certificate check's result of the last handshake (X509_V_OK when
  // it passed or never ran).
  long GetVerifyResult() const { return m_nVerifyResult; }

  // Seam: the longest time a whole handshake may take.
  static void SetHandshakeTimeout(int milliseconds);
  static int GetHandshakeTimeout();

 private:
  CChannel* Fail(const char* text, SSL* ssl, int fd);

  SSL_CTX* m_pContext;
  // The name or address the front's certificate must carry.
  std::string m_host;
  bool m_bOwnsSocket;
  long m_nVerifyResult;
};

#endif
