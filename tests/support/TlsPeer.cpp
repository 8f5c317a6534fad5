/*
 * Builds OpenSSL server contexts from a test identity and runs two kinds of TLS server on them.
 * CTlsServerEnd takes one socket in Accept and handshakes on a thread of its own; Handshaken joins
 * that thread, and Write, Read and ReadUntilCloseNotify then drive the same SSL object from the
 * caller's thread. CTlsRelay listens on loopback and serves one accepted connection at a time on
 * its single thread: Serve handshakes by polling a non-blocking socket, records the count and SNI
 * name under m_lock, then connects to the target port and Relay moves bytes both ways. Every poll
 * also watches the eventfd, which the destructor writes so that the thread returns wherever it
 * waits.
 */
#include "support/TlsPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "support/Loopback.h"

// With a nonzero maxVersion the security level and cipher list are dropped to level 0 and the
// minimum version set to 0, so old protocol versions can still be negotiated up to the cap. A
// certificate or key that fails to load frees the context and yields null, which
// CTlsServerEnd::Accept and CTlsRelay::Serve both check.
SSL_CTX* NewTestServerContext(const TTlsIdentity& identity, int maxVersion) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) return nullptr;
  if (maxVersion != 0) {
    SSL_CTX_set_security_level(context, 0);
    SSL_CTX_set_cipher_list(context, "DEFAULT@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(context, 0);
    SSL_CTX_set_max_proto_version(context, maxVersion);
  }
  // Partial writes let SSL_write return after part of the buffer, which Write and Relay loop over;
  // the moving-buffer mode lets a retried write pass a different address, as Relay does after its
  // pending string changes.
  SSL_CTX_set_mode(context, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  if (SSL_CTX_use_certificate_chain_file(context, identity.certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, identity.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}

namespace {

// An empty string when the client sent no SNI name.
std::string ServerNameOf(SSL* ssl) {
  const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
  return name != nullptr ? name : "";
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// ---------------------------------------------------------------------------

CTlsServerEnd::CTlsServerEnd(const TTlsIdentity& identity)
    : m_pContext(NewTestServerContext(identity)), m_pSSL(nullptr), m_nSocket(-1), m_bHandshaken(false) {}

// The socket is blocking, so a handshake waiting for a silent client would block join forever;
// shutdown makes SSL_accept return. The thread must end before SSL_free because it uses m_pSSL.
CTlsServerEnd::~CTlsServerEnd() {
  if (m_thread.joinable()) {
    // A handshake that never ended: cut the socket under it.
    if (m_nSocket >= 0) shutdown(m_nSocket, SHUT_RDWR);
    m_thread.join();
  }
  if (m_pSSL != nullptr) SSL_free(m_pSSL);
  if (m_nSocket >= 0) close(m_nSocket);
  SSL_CTX_free(m_pContext);
}

// fd is owned from here on even when the context is null; then no thread starts and Handshaken
// returns false. m_bHandshaken and m_serverName are written on the thread and are meaningful only
// after Handshaken has joined it.
void CTlsServerEnd::Accept(int fd) {
  m_nSocket = fd;
  if (m_pContext == nullptr) return;
  m_pSSL = SSL_new(m_pContext);
  SSL_set_fd(m_pSSL, fd);
  m_thread = std::thread([this] {
    m_bHandshaken = SSL_accept(m_pSSL) == 1;
    if (m_bHandshaken) m_serverName = ServerNameOf(m_pSSL);
    // The OpenSSL error queue is per thread; clearing it keeps a failed handshake's errors from
    // surfacing in later calls on that thread.
    ERR_clear_error();
  });
}

bool CTlsServerEnd::Handshaken() {
  // The thread is joined only once; later calls return the stored result.
  if (m_thread.joinable()) m_thread.join();
  return m_bHandshaken;
}

// With partial writes enabled SSL_write can return fewer bytes than asked, so this loops; on a
// blocking socket any result of zero or less is taken as failure.
bool CTlsServerEnd::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    int n = SSL_write(m_pSSL, bytes.data() + done, static_cast<int>(bytes.size() - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// bytes is sized first and filled in place; on failure it keeps the zeros beyond what arrived,
// e.g. length 10, four bytes then a close leaves four read bytes and six zeros and returns false.
bool CTlsServerEnd::Read(size_t length, std::string* bytes) {
  bytes->assign(length, '\0');
  size_t done = 0;
  while (done < length) {
    int n = SSL_read(m_pSSL, &(*bytes)[done], static_cast<int>(length - done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Data is thrown away; only SSL_ERROR_ZERO_RETURN, a received close notification, counts as
// success, while a bare TCP close or an error returns false.
bool CTlsServerEnd::ReadUntilCloseNotify() {
  char buffer[4096];
  for (;;) {
    int n = SSL_read(m_pSSL, buffer, sizeof(buffer));
    if (n > 0) continue;
    bool notified = SSL_get_error(m_pSSL, n) == SSL_ERROR_ZERO_RETURN;
    ERR_clear_error();
    return notified;
  }
}

// ---------------------------------------------------------------------------

CTlsRelay::CTlsRelay(const TTlsIdentity& identity, int targetPort, int maxVersion, bool silent)
    : m_pContext(NewTestServerContext(identity, maxVersion)),
      m_nListen(-1),
      m_nPort(0),
      m_nTargetPort(targetPort),
      m_bSilent(silent),
      m_nWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_bStop(false),
      m_bKeyUpdates(false),
      m_nHandshakes(0),
      m_nAccepted(0) {
  m_nListen = ListenLoopback(8, &m_nPort);
  // The thread starts last, after the listening socket and port are set, since Run uses both.
  m_thread = std::thread([this] { Run(); });
}

// The stop flag and the eventfd write together wake Run from a poll with no timeout; the thread is
// joined before the descriptors it polls are closed.
CTlsRelay::~CTlsRelay() {
  m_bStop.store(true);
  uint64_t one = 1;
  if (write(m_nWake, &one, sizeof(one)) < 0) {
  }
  m_thread.join();
  close(m_nListen);
  close(m_nWake);
  SSL_CTX_free(m_pContext);
}

std::string CTlsRelay::Location(const char* host) const { return "ssl://" + std::string(host) + ":" + std::to_string(m_nPort); }

int CTlsRelay::Handshakes() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nHandshakes;
}

// wait_for with a predicate returns the predicate's value when the time runs out; Run and Serve
// notify after each change.
bool CTlsRelay::WaitForAccepted(int count, int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return m_nAccepted >= count; });
}

bool CTlsRelay::WaitForHandshakes(int count, int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return m_nHandshakes >= count; });
}

std::string CTlsRelay::LastServerName() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_lastServerName;
}

void CTlsRelay::Run() {
  while (!m_bStop.load()) {
    struct pollfd fds[2] = {{m_nListen, POLLIN, 0}, {m_nWake, POLLIN, 0}};
    // On EINTR the revents stay zero from the initializer, so the loop simply polls again.
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    // Connections are served one after another on this thread; a second client waits in the listen
    // backlog until Serve returns. Failed handshakes are still counted as accepted.
    int fd = accept(m_nListen, nullptr, nullptr);
    if (fd < 0) continue;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_nAccepted++;
    }
    m_changed.notify_all();
    // Serve never closes fd; it is closed here once serving ends.
    Serve(fd);
    close(fd);
  }
}

void CTlsRelay::Serve(int fd) {
  SetNonBlocking(fd);
  // A null context falls into the silent path as well, so a relay without a usable identity
  // accepts but never answers.
  if (m_bSilent || m_pContext == nullptr) {
    // Hold the connection until the client gives up or the relay stops.
    for (;;) {
      struct pollfd fds[2] = {{fd, POLLIN, 0}, {m_nWake, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents != 0) return;
      char byte;
      // A zero-byte peek means the client closed, which ends the hold; otherwise the bytes are
      // read and discarded.
      if (fds[0].revents != 0 && recv(fd, &byte, 1, MSG_PEEK) <= 0) return;
      if (fds[0].revents != 0) {
        // Bytes of a client hello: swallow them, answer nothing.
        char buffer[4096];
        if (recv(fd, buffer, sizeof(buffer), 0) <= 0) return;
      }
    }
  }
  SSL* ssl = SSL_new(m_pContext);
  SSL_set_fd(ssl, fd);
  bool handshaken = false;
  for (;;) {
    // The socket is non-blocking, so SSL_accept reports WANT_READ or WANT_WRITE and the loop polls
    // for that direction, giving up after ten seconds of silence, on the wake signal or on any
    // other error.
    int rc = SSL_accept(ssl);
    if (rc == 1) {
      handshaken = true;
      break;
    }
    int error = SSL_get_error(ssl, rc);
    short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (events == 0) break;
    struct pollfd fds[2] = {{fd, events, 0}, {m_nWake, POLLIN, 0}};
    if (poll(fds, 2, 10000) <= 0 || fds[1].revents != 0) break;
  }
  ERR_clear_error();
  if (handshaken) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_nHandshakes++;
      // Counted under the lock and notified after it is released, so waiters in WaitForHandshakes
      // see the new count and name together.
      m_lastServerName = ServerNameOf(ssl);
    }
    m_changed.notify_all();
    int plain = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = LoopbackAddress(m_nTargetPort);
    int on = 1;
    // TCP_NODELAY on both legs keeps small frames from being held back by Nagle's algorithm on
    // their way through.
    setsockopt(plain, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // The connect is made while the socket is still blocking; only afterwards is it switched to
    // non-blocking for Relay.
    if (connect(plain, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0) {
      SetNonBlocking(plain);
      Relay(ssl, fd, plain);
    }
    close(plain);
  }
  SSL_free(ssl);
  ERR_clear_error();
}

// toPlain and toTls hold bytes that could not yet be written to each side; tlsWantsWrite keeps
// POLLOUT on the TLS socket after SSL_write stalled, so the retry is driven by the next poll.
void CTlsRelay::Relay(SSL* ssl, int tlsFd, int plainFd) {
  std::string toPlain;
  std::string toTls;
  char buffer[16384];
  bool tlsWantsWrite = false;
  for (;;) {
    struct pollfd fds[3] = {
        {tlsFd, static_cast<short>(POLLIN | (tlsWantsWrite || !toTls.empty() ? POLLOUT : 0)), 0},
        {plainFd, static_cast<short>(POLLIN | (!toPlain.empty() ? POLLOUT : 0)), 0},
        {m_nWake, POLLIN, 0}};
    // Decrypted bytes held by OpenSSL show on no socket: do not wait then.
    int wait = SSL_pending(ssl) > 0 ? 0 : -1;
    if (poll(fds, 3, wait) < 0 && errno != EINTR) return;
    if (fds[2].revents != 0) return;
    // TLS to plain.
    for (;;) {
      // SSL_read is drained until it wants more input; anything else, a close notification, EOF or
      // error, ends the relay.
      int n = SSL_read(ssl, buffer, sizeof(buffer));
      if (n > 0) {
        toPlain.append(buffer, static_cast<size_t>(n));
        continue;
      }
      int error = SSL_get_error(ssl, n);
      if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) break;
      ERR_clear_error();
      return;  // closed or failed
    }
    while (!toPlain.empty()) {
      // MSG_NOSIGNAL turns a write to a closed target into an error instead of SIGPIPE; EAGAIN
      // leaves the rest queued for the next round's POLLOUT.
      ssize_t n = send(plainFd, toPlain.data(), toPlain.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        return;
      }
      toPlain.erase(0, static_cast<size_t>(n));
    }
    // Plain to TLS.
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      // At most one read from the target per round; its EOF is passed on as a TLS close
      // notification before the relay ends.
      ssize_t n = recv(plainFd, buffer, sizeof(buffer), 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        SSL_shutdown(ssl);
        return;
      }
      if (n > 0) toTls.append(buffer, static_cast<size_t>(n));
    }
    tlsWantsWrite = false;
    while (!toTls.empty()) {
      int n = SSL_write(ssl, toTls.data(), static_cast<int>(toTls.size()));
      if (n > 0) {
        toTls.erase(0, static_cast<size_t>(n));
        // With key updates on, each successful write under TLS 1.3 also asks the client to update
        // its keys, so the client's next read has to write a reply.
        if (m_bKeyUpdates.load() && SSL_version(ssl) == TLS1_3_VERSION) SSL_key_update(ssl, SSL_KEY_UPDATE_REQUESTED);
        continue;
      }
      int error = SSL_get_error(ssl, n);
      if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ) {
        tlsWantsWrite = true;
        break;
      }
      ERR_clear_error();
      return;
    }
  }
}
