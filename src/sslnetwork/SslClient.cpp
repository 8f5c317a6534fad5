/*
 * Builds a TLS client connection on a TCP socket. Each Connect records the host and whether the
 * client owns the socket. CreateChannel then attaches a socket BIO that sends with MSG_NOSIGNAL,
 * binds the certificate check to the host, and runs the non-blocking handshake under one deadline.
 * On success the CSslChannel takes over the SSL object; on any failure Fail frees it and closes
 * the socket only when it is owned.
 */
#include "sslnetwork/SslClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "network/ConnectWait.h"
#include "network/ServiceName.h"
#include "sslnetwork/SslChannel.h"

namespace {

// Shared handshake limit for every client, read each time a handshake starts.
std::atomic<int> g_nHandshakeMs(DEFAULT_SSL_HANDSHAKE_MS);

// A socket BIO that writes with MSG_NOSIGNAL: OpenSSL's own writes with
// write(), and a peer that reset the connection would end the process with
// SIGPIPE. It never closes the socket; the channel does.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio))); }

// These errno values set the BIO retry flags, so SSL_get_error reports WANT_READ or WANT_WRITE and
// not a fatal error.
bool Retriable() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

int SocketWrite(BIO* bio, const char* data, int length) {
  BIO_clear_retry_flags(bio);
  ssize_t n = send(SocketOf(bio), data, static_cast<size_t>(length), MSG_NOSIGNAL);
  if (n < 0 && Retriable()) BIO_set_retry_write(bio);
  return static_cast<int>(n);
}

int SocketRead(BIO* bio, char* data, int length) {
  BIO_clear_retry_flags(bio);
  ssize_t n = recv(SocketOf(bio), data, static_cast<size_t>(length), 0);
  if (n < 0 && Retriable()) BIO_set_retry_read(bio);
  return static_cast<int>(n);
}

// Only flush and get-fd are answered. Flush reports success because nothing is buffered; every
// other command returns 0.
long SocketCtrl(BIO* bio, int command, long, void* pointer) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_C_GET_FD:
      if (pointer != nullptr) *static_cast<int*>(pointer) = SocketOf(bio);
      return SocketOf(bio);
    default:
      return 0;
  }
}

int SocketCreate(BIO* bio) {
  // -1 until NewSocketBio stores the real descriptor.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
  return 1;
}

BIO_METHOD* SocketMethod() {
  // The lambda runs once. If BIO_meth_new fails, the null result is kept and every later
  // NewSocketBio returns null.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "qbnc socket");
    if (m != nullptr) {
      BIO_meth_set_write(m, SocketWrite);
      BIO_meth_set_read(m, SocketRead);
      BIO_meth_set_ctrl(m, SocketCtrl);
      BIO_meth_set_create(m, SocketCreate);
    }
    return m;
  }();
  return method;
}

BIO* NewSocketBio(int fd) {
  BIO_METHOD* method = SocketMethod();
  BIO* bio = method != nullptr ? BIO_new(method) : nullptr;
  if (bio == nullptr) return nullptr;
  // The descriptor is kept in the BIO's data pointer; setting init marks the BIO ready for I/O.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  BIO_set_init(bio, 1);
  return bio;
}

bool IsAddress(const char* host) {
  // 16 bytes hold either an IPv4 or an IPv6 address.
  unsigned char address[16];
  return inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
}

}  // namespace

CSslClient::CSslClient(SSL_CTX* context) : m_pContext(context), m_bOwnsSocket(false), m_nVerifyResult(X509_V_OK) {
  // Takes its own reference, which the destructor's SSL_CTX_free gives back.
  if (m_pContext != nullptr) SSL_CTX_up_ref(m_pContext);
}

CSslClient::~CSslClient() { SSL_CTX_free(m_pContext); }

void CSslClient::SetHandshakeTimeout(int milliseconds) { g_nHandshakeMs.store(milliseconds); }

int CSslClient::GetHandshakeTimeout() { return g_nHandshakeMs.load(); }

CChannel* CSslClient::Connect(CServiceName* name) {
  m_host = name->GetServerHost();
  m_bOwnsSocket = true;
  return CTcpClient::Connect(name);
}

CChannel* CSslClient::Connect(CServiceName* name, int fd) {
  ClearErrorText();
  m_host = name->GetServerHost();
  // The connect thread reaches an empty host at 127.0.0.1.
  if (m_host.empty()) m_host = "127.0.0.1";
  m_bOwnsSocket = false;
  return CreateChannel(fd);
}

// Once SSL_set_bio has run, freeing the SSL object also frees its BIO. The socket is closed only
// when Connect(name) created it.
CChannel* CSslClient::Fail(const char* text, SSL* ssl, int fd) {
  SetErrorText(text);
  if (ssl != nullptr) SSL_free(ssl);
  ERR_clear_error();
  if (m_bOwnsSocket) close(fd);
  return nullptr;
}

CChannel* CSslClient::CreateChannel(int fd) {
  // Reset so that a result left from an earlier handshake is not reported for this one.
  m_nVerifyResult = X509_V_OK;
  // A blocking socket would let SSL_connect wait past every deadline.
  int flags = fcntl(fd, F_GETFL);
  // When F_GETFL fails, the mode is left as it is.
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  SSL* ssl = m_pContext != nullptr ? SSL_new(m_pContext) : nullptr;
  if (ssl == nullptr) return Fail("client SSL_new error", nullptr, fd);
  BIO* bio = NewSocketBio(fd);
  if (bio == nullptr) return Fail("client SSL_new error", ssl, fd);
  // One BIO serves both directions; the SSL object owns it from here on.
  SSL_set_bio(ssl, bio, bio);

  // The certificate must name the host the location names: a numeric host
  // as an IP address, any other as a DNS name, which also goes out as SNI
  // (SNI carries no addresses).
  bool named = false;
  if (!m_host.empty()) {
    if (IsAddress(m_host.c_str())) {
      named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), m_host.c_str()) == 1;
    } else {
      named = SSL_set_tlsext_host_name(ssl, m_host.c_str()) == 1 && SSL_set1_host(ssl, m_host.c_str()) == 1;
    }
  }
  // Fails when the host is empty or the name could not be set.
  if (!named) return Fail("Can not connect to SSL server", ssl, fd);

  // A single deadline for the whole handshake, not one per round.
  int64_t deadline = MonotonicMs() + GetHandshakeTimeout();
  for (;;) {
    ERR_clear_error();
    int rc = SSL_connect(ssl);
    if (rc == 1) break;
    int error = SSL_get_error(ssl, rc);
    short events;
    if (error == SSL_ERROR_WANT_READ) {
      events = POLLIN;
    } else if (error == SSL_ERROR_WANT_WRITE) {
      events = POLLOUT;
    } else {
      // The certificate check result is kept for the caller before the SSL object is freed.
      m_nVerifyResult = SSL_get_verify_result(ssl);
      return Fail("Can not connect to SSL server", ssl, fd);
    }
    int ready = WaitForSocket(fd, events, deadline);
    if (ready == CONNECT_WAIT_TIMEOUT) return Fail("Connect to SSL server timeout", ssl, fd);
    if (ready == CONNECT_WAIT_ABORTED) return Fail("Connect to SSL server aborted", ssl, fd);
    if (ready == CONNECT_WAIT_FAILED) return Fail("Can not connect to SSL server", ssl, fd);
    // Readiness, an error or a hang-up: the next SSL_connect tells.
  }

  // The handshake must have produced a peer certificate; only its presence is checked here.
  X509* certificate = SSL_get1_peer_certificate(ssl);
  if (certificate == nullptr) return Fail("Get perr certificate error", ssl, fd);
  X509_free(certificate);
  ClearErrorText();
  return new CSslChannel(ssl, fd);
}
