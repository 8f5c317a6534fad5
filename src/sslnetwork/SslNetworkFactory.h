// The link of the transport chain that answers "ssl" locations. Its one
// instance sets up OpenSSL at load time and owns the client context that
// every TLS connection of the process shares.
#ifndef QBNC_SSLNETWORK_SSLNETWORKFACTORY_H
#define QBNC_SSLNETWORK_SSLNETWORKFACTORY_H

#include <openssl/ssl.h>

#include <mutex>

#include "event/Mutex.h"
#include "network/NetworkFactory.h"

extern const char* const SSL_NETWORK_NAME;

class CSslNetworkFactory : public CNetworkFactory {
 public:
  CSslNetworkFactory();
  ~CSslNetworkFactory() override;

  using CNetworkFactory::CreateClient;
  CClientBase* CreateClient(CServiceName* name) override;

  // The certificates that fronts must chain to: a PEM file of trusted
  // certificates, or null for the system's default store (the start-up
  // state). Handshakes started later use it. False, with the trust left
  // as it was, when the file cannot be loaded.
  bool SetTrustFile(const char* path);
  // The current context with a reference for the caller to free.
  SSL_CTX* AcquireContext();

  // The locking hooks of OpenSSL before 1.1; OpenSSL 3 locks by itself and
  // never calls them.
  static unsigned long SSL_GetID_Callback();
  static void SSL_Lock_Callback(int mode, int n, const char* file, int line);

  static CSslNetworkFactory m_instance;
  static CMutex* m_pLock;

 protected:
  bool IsOwnChannel(const char* channelName) const override;

 private:
  static SSL_CTX* NewContext(const char* trustFile);

  std::mutex m_lockContext;
  SSL_CTX* m_pContext;  // guarded by m_lockContext
};

#endif
