// Loopback TCP helpers for transport tests: a listener on 127.0.0.1 and
// blocking peers with bounded waits.
#ifndef QBNC_TESTS_SUPPORT_LOOPBACK_H
#define QBNC_TESTS_SUPPORT_LOOPBACK_H

#include <netinet/in.h>

#include <string>

class CLoopbackListener {
 public:
  CLoopbackListener();
  ~CLoopbackListener();
  int GetPort() const { return m_nPort; }
  // "tcp://127.0.0.1:<port>"
  std::string Location(const char* scheme = "tcp") const;
  // Blocks until a connection comes in; -1 after 10 seconds without one.
  int Accept();

 private:
  int m_nSocket;
  int m_nPort;
};

// A connected socket pair over loopback: first is the client end, second
// the accepted end. Both blocking.
struct TLoopbackPair {
  int client;
  int server;
};
TLoopbackPair MakeLoopbackPair();

// The socket address 127.0.0.1:port.
sockaddr_in LoopbackAddress(int port);

// A TCP socket listening on 127.0.0.1 on a port the system picks, which
// goes to *port; *port is 0 when binding or listening failed.
int ListenLoopback(int backlog, int* port);

// A TCP socket connected to 127.0.0.1:port, blocking unless asked
// otherwise; -1 on failure.
int ConnectLoopback(int port, bool nonBlocking = false);

// The same, blocking, with a receive buffer of that many bytes set before
// the connect (so the window it offers is small from the start); -1 on
// failure.
int ConnectLoopbackReceiving(int port, int receiveBuffer);

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int UnusedLoopbackPort();

// Writes all bytes to a blocking socket; false on failure.
bool WriteAll(int fd, const void* data, size_t length);
// Writes a name server's reply naming one front, at 127.0.0.1:port.
bool WriteLoopbackFrontReply(int fd, int port);
// Reads exactly length bytes from a blocking socket; false on failure or EOF.
bool ReadExactly(int fd, void* data, size_t length);

#endif
