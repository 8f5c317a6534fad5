/*
 * Opens a non-blocking IPv4 TCP connection to a location's host and port, and wraps the socket in
 * a channel. Connect creates and tunes the socket, checks the port, resolves the host, and then
 * waits up to five seconds for the connection. A failed resolution or connect closes the socket,
 * sets the error text and returns null. On success the socket goes to the virtual CreateChannel,
 * which a derived connector replaces with its own channel and handshake.
 */
#include "tcpnetwork/TcpClient.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "network/ConnectWait.h"
#include "network/ResolveHost.h"
#include "network/SocketMode.h"
#include "network/ServiceName.h"
#include "tcpnetwork/TcpChannel.h"
#include "utility/Error.h"

namespace {

const int kConnectTimeoutMs = 5000;

}  // namespace

CTcpClient::CTcpClient() {}

CTcpClient::~CTcpClient() {}

CChannel* CTcpClient::Connect(CServiceName* name) {
  ClearErrorText();
  // A socket that cannot be created ends in FatalDesignError instead of a null result.
  int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    perror("GGGGG");
    FatalDesignError("Can not create socket for tcp CClient", 37, "tcpnetwork/TcpClient");
  }
  int on = 1;
  // TCP_NODELAY sends small writes at once; if it cannot be set, that is only reported.
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) perror("setsockopt of TCP_NODELAY error");
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  if (SetNonBlockingMode(fd) < 0) FatalRuntimeError("Can not set FIONBIO for socket", 70, "tcpnetwork/TcpClient");

  // A port outside 1..65535 would be cut to another port by htons.
  int port = name->GetServerPort();
  if (!IsValidPort(port)) FatalDesignError("Invalid port", 83, "tcpnetwork/TcpClient");

  struct sockaddr_in address;
  if (!ServerAddress(name->GetServerHost(), port, &address)) {
    close(fd);
    SetErrorText("Can not find host by name");
    return nullptr;
  }

  // On a non-blocking socket, connect normally returns nonzero at once while the connection is
  // still in progress.
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
    // In progress or failed: a failed socket reports writable too, and
    // getpeername tells the two apart. poll rather than select, which cannot
    // take descriptors of 1024 and above.
    struct pollfd wait;
    wait.fd = fd;
    wait.events = POLLOUT;
    wait.revents = 0;
    // A signal ends the wait early; wait again only for what is left.
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int remaining = kConnectTimeoutMs;
    int rc;
    for (;;) {
      rc = poll(&wait, 1, remaining);
      if (rc >= 0 || errno != EINTR) break;
      // Example: a signal after 1200 ms leaves 5000 - 1200 = 3800 ms for the next poll.
      remaining = kConnectTimeoutMs - ElapsedMs(start);
      if (remaining <= 0) {
        rc = 0;
        break;
      }
    }
    if (rc == 0) {
      close(fd);
      SetErrorText("Can not connect to CServer due to timeout");
      return nullptr;
    }
    struct sockaddr_in peer;
    socklen_t length = sizeof(peer);
    // getpeername fails on a socket whose connect did not complete, which tells a refused
    // connection from a made one.
    if (rc < 0 || (wait.revents & (POLLOUT | POLLERR | POLLHUP)) == 0 ||
        getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0) {
      close(fd);
      SetErrorText("Can not connect to CServer");
      return nullptr;
    }
  }
  ClearErrorText();
  return CreateChannel(fd);
}

// The name is not used; the socket is wrapped as it is.
CChannel* CTcpClient::Connect(CServiceName*, int fd) { return new CTcpChannel(fd); }

CChannel* CTcpClient::CreateChannel(int fd) { return new CTcpChannel(fd); }
