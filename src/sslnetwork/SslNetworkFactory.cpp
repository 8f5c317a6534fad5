/*
 * Answers "ssl" locations with TLS connectors and sets up OpenSSL when its static instance is
 * built at load time. The constructor registers the factory, installs locking hooks backed by an
 * array of CMutex, and creates the shared client context. SetTrustFile swaps that context and
 * AcquireContext hands out referenced copies, both under m_lockContext. CreateClient holds a
 * reference only while it builds a CSslClient, which keeps its own.
 */
#include "sslnetwork/SslNetworkFactory.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <pthread.h>

#include <cstring>

#include "network/ServiceName.h"
#include "sslnetwork/SslClient.h"

const char* const SSL_NETWORK_NAME = "ssl";

// Starts null so SSL_Lock_Callback ignores calls made before the array exists or after the
// destructor frees it.
CMutex* CSslNetworkFactory::m_pLock = nullptr;

CSslNetworkFactory CSslNetworkFactory::m_instance;

CSslNetworkFactory::CSslNetworkFactory() : m_pContext(nullptr) {
  RegisterFactory(SSL_FACTORY_POSITION);
  // The array is made before the callbacks are installed, so the first locking call can already
  // find its mutex.
  m_pLock = new CMutex[CRYPTO_num_locks()];
  CRYPTO_set_id_callback(SSL_GetID_Callback);
  CRYPTO_set_locking_callback(SSL_Lock_Callback);
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  // A null trust file means the system's default store.
  m_pContext = NewContext(nullptr);
}

CSslNetworkFactory::~CSslNetworkFactory() {
  {
    std::lock_guard<std::mutex> guard(m_lockContext);
    SSL_CTX_free(m_pContext);
    m_pContext = nullptr;
  }
  // The hook is removed before the array is deleted, so OpenSSL cannot lock a freed mutex.
  CRYPTO_set_locking_callback(nullptr);
  delete[] m_pLock;
  m_pLock = nullptr;
}

SSL_CTX* CSslNetworkFactory::NewContext(const char* trustFile) {
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (context == nullptr) return nullptr;
  // Nothing older than TLS 1.2, and no front the trust store cannot vouch
  // for.
  bool ok = SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1;
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  // The channel layer retries a write from wherever its buffer now holds
  // the bytes, and takes a partial write.
  SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  if (trustFile != nullptr) {
    ok = ok && SSL_CTX_load_verify_locations(context, trustFile, nullptr) == 1;
  } else {
    ok = ok && SSL_CTX_set_default_verify_paths(context) == 1;
  }
  // The error queue is cleared whatever the outcome, so a later error report does not show errors
  // left by loading the trust store.
  ERR_clear_error();
  if (!ok) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

bool CSslNetworkFactory::SetTrustFile(const char* path) {
  // The new context is built outside the lock; when it fails, the current one stays in use
  // untouched.
  SSL_CTX* context = NewContext(path);
  if (context == nullptr) return false;
  std::lock_guard<std::mutex> guard(m_lockContext);
  // Handshakes under way hold their own references to the old context.
  SSL_CTX_free(m_pContext);
  m_pContext = context;
  return true;
}

SSL_CTX* CSslNetworkFactory::AcquireContext() {
  std::lock_guard<std::mutex> guard(m_lockContext);
  // The reference is taken under the lock, so SetTrustFile cannot free the context between the
  // read and the up_ref.
  if (m_pContext != nullptr) SSL_CTX_up_ref(m_pContext);
  return m_pContext;
}

unsigned long CSslNetworkFactory::SSL_GetID_Callback() { return static_cast<unsigned long>(pthread_self()); }

void CSslNetworkFactory::SSL_Lock_Callback(int mode, int n, const char*, int) {
  // Indices outside the array, and calls while no array exists, are ignored.
  if (m_pLock == nullptr || n < 0 || n >= CRYPTO_num_locks()) return;
  if (mode & 1) {
    m_pLock[n].Lock();
  } else {
    m_pLock[n].UnLock();
  }
}

bool CSslNetworkFactory::IsOwnChannel(const char* channelName) const {
  return strcmp(channelName, SSL_NETWORK_NAME) == 0;
}

CClientBase* CSslNetworkFactory::CreateClient(CServiceName* name) {
  if (IsOwnChannel(name->GetChannelName())) {
    SSL_CTX* context = AcquireContext();
    CClientBase* client = new CSslClient(context);
    // The client keeps its own reference, so the one taken here is dropped at once.
    SSL_CTX_free(context);
    return client;
  }
  // Any other channel name passes down the chain.
  return CNetworkFactory::CreateClient(name);
}
