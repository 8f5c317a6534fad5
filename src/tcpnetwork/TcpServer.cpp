/*
 * Creates a TCP socket for a location's port and would hand accepted connections to CTcpChannel,
 * but the constructor ends in FatalRuntimeError before the socket is bound, so no instance
 * finishes construction.
 */
#include "tcpnetwork/TcpServer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "network/ServiceName.h"
#include "tcpnetwork/TcpChannel.h"
#include "utility/Error.h"

CTcpServer::CTcpServer(CServiceName* name) : CServerBase(name), m_nSocket(-1) {
  m_nSocket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (m_nSocket < 0) FatalRuntimeError("Can not create socket for tcp CServer", 22, "tcpnetwork/TcpServer");
  int on = 1;
  setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<unsigned short>(name->GetServerPort()));
  // Listening is not offered by this library.
  FatalRuntimeError("Can not bind port for tcp CServer", 30, "tcpnetwork/TcpServer");
}

CTcpServer::~CTcpServer() {
  // m_nSocket stays -1 when the socket could not be created, and -1 is never closed.
  if (m_nSocket >= 0) close(m_nSocket);
}

CChannel* CTcpServer::Accept(int) {
  // The wait argument is not used; whether accept blocks depends on the listening socket's mode.
  int fd = accept(m_nSocket, nullptr, nullptr);
  if (fd < 0) return nullptr;
  int on = 1;
  if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) < 0) perror("setsockopt of TCP_NODELAY error");
  return CreateChannel(fd);
}

int CTcpServer::GetId() { return m_nSocket; }

CChannel* CTcpServer::CreateChannel(int fd) { return new CTcpChannel(fd); }
