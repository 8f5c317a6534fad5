// In-process TLS servers for tests, on OpenSSL's SSL_accept.
//   CTlsServerEnd: the server end of one connection on a socket the test
//   made, handshaking on a thread of its own while the test's client
//   handshakes on the other end; afterwards the test drives it.
//   CTlsRelay: a loopback TLS listener in front of a TCP port (the test
//   front): it ends TLS and passes the bytes on both ways.
#ifndef QBNC_TESTS_SUPPORT_TLSPEER_H
#define QBNC_TESTS_SUPPORT_TLSPEER_H

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "support/TestCertificates.h"

// A server context for the identity; maxVersion 0 leaves OpenSSL's range,
// another value caps it (and lowers the security level so that old
// versions can be offered at all).
SSL_CTX* NewTestServerContext(const TTlsIdentity& identity, int maxVersion = 0);

class CTlsServerEnd {
 public:
  explicit CTlsServerEnd(const TTlsIdentity& identity);
  ~CTlsServerEnd();
  CTlsServerEnd(const CTlsServerEnd&) = delete;
  CTlsServerEnd& operator=(const CTlsServerEnd&) = delete;

  // Starts the handshake on fd, a blocking socket, which it then owns.
  void Accept(int fd);
  // Waits for the handshake to end; true when it succeeded.
  bool Handshaken();
  // The name the client sent as SNI, empty when none.
  std::string ServerName() const { return m_serverName; }

  // Blocking, after the handshake, from one thread at a time.
  bool Write(const std::string& bytes);
  bool Read(size_t length, std::string* bytes);
  // Reads until the connection ends; true when it ended with the client's
  // close notification.
  bool ReadUntilCloseNotify();
  int GetSocket() const { return m_nSocket; }

 private:
  SSL_CTX* m_pContext;
  SSL* m_pSSL;
  int m_nSocket;
  std::thread m_thread;
  bool m_bHandshaken;
  std::string m_serverName;
};

class CTlsRelay {
 public:
  // Listens on 127.0.0.1; targetPort is where the plain bytes go. A silent
  // relay accepts connections and never says a word.
  CTlsRelay(const TTlsIdentity& identity, int targetPort, int maxVersion = 0, bool silent = false);
  ~CTlsRelay();
  CTlsRelay(const CTlsRelay&) = delete;
  CTlsRelay& operator=(const CTlsRelay&) = delete;

  int GetPort() const { return m_nPort; }
  // "ssl://<host>:<port>"
  std::string Location(const char* host = "127.0.0.1") const;
  int Handshakes();
  bool WaitForHandshakes(int count, int timeout = 10000);
  // Connections taken, handshaken or not.
  bool WaitForAccepted(int count, int timeout = 10000);
  std::string LastServerName();
  // Asks for a TLS 1.3 key update after every write to the client: the
  // client's reads then answer with writes of their own.
  void SetKeyUpdates(bool on) { m_bKeyUpdates.store(on); }

 private:
  void Run();
  void Serve(int fd);
  void Relay(SSL* ssl, int tlsFd, int plainFd);

  SSL_CTX* m_pContext;
  int m_nListen;
  int m_nPort;
  int m_nTargetPort;
  bool m_bSilent;
  int m_nWake;  // eventfd: readable once stopping
  std::atomic<bool> m_bStop;
  std::atomic<bool> m_bKeyUpdates;
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_nHandshakes;
  int m_nAccepted;
  std::string m_lastServerName;
};

#endif
