#include "support/Loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "support/Deadline.h"

namespace {

int BoundSocket(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in address = LoopbackAddress(0);
  bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

sockaddr_in LoopbackAddress(int port) {
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int ListenLoopback(int backlog, int* port) {
  *port = 0;
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(0);
  socklen_t length = sizeof(address);
  // The port is read back only after bind and listen both succeed; on any failure the socket is
  // still returned with *port left 0, so callers check the port rather than the descriptor.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd, backlog) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    *port = ntohs(address.sin_port);
  }
  return fd;
}

int ConnectLoopback(int port, bool nonBlocking) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  // Non-blocking is set only after the connect, so the connect itself still blocks until loopback
  // accepts or refuses.
  if (nonBlocking) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int ConnectLoopbackReceiving(int port, int receiveBuffer) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = LoopbackAddress(port);
  // SO_RCVBUF is set before connect so that the window offered in the handshake is already the
  // small one.
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer)) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

CLoopbackListener::CLoopbackListener() {
  m_nSocket = BoundSocket(&m_nPort);
  listen(m_nSocket, 16);
}

CLoopbackListener::~CLoopbackListener() { close(m_nSocket); }

std::string CLoopbackListener::Location(const char* scheme) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_nPort);
}

int CLoopbackListener::Accept() {
  struct pollfd wait = {m_nSocket, POLLIN, 0};
  // When kWaitMs passes with nothing pending, Accept returns -1 without calling accept.
  if (poll(&wait, 1, kWaitMs) != 1) return -1;
  return accept(m_nSocket, nullptr, nullptr);
}

TLoopbackPair MakeLoopbackPair() {
  CLoopbackListener listener;
  TLoopbackPair pair;
  pair.client = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = LoopbackAddress(listener.GetPort());
  connect(pair.client, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
  // The client's connect has already completed against the listen backlog, so one thread can make
  // both ends without blocking here.
  pair.server = listener.Accept();
  return pair;
}

int UnusedLoopbackPort() {
  int port = 0;
  int fd = BoundSocket(&port);
  close(fd);
  return port;
}

bool WriteAll(int fd, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteLoopbackFrontReply(int fd, int port) {
  // The transport (TCP), one entry: the address, then the port low byte
  // first.
  const unsigned char reply[] = {1, 1, 127, 0, 0, 1, static_cast<unsigned char>(port & 0xff),
                                 static_cast<unsigned char>(port >> 8)};
  return WriteAll(fd, reply, sizeof(reply));
}

bool ReadExactly(int fd, void* data, size_t length) {
  char* p = static_cast<char*>(data);
  while (length > 0) {
    struct pollfd wait = {fd, POLLIN, 0};
    if (poll(&wait, 1, kWaitMs) != 1) return false;
    ssize_t n = recv(fd, p, length, 0);
    // A recv of 0 is end of stream, so a peer that closes before length bytes arrive makes the
    // read fail.
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}
