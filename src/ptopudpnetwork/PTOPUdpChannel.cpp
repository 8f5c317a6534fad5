#include "ptopudpnetwork/PTOPUdpChannel.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ptopudpnetwork/PTOPUdpServer.h"
#include "utility/Error.h"
#include "utility/Logger.h"

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

CPTOPUdpChannel::CPTOPUdpChannel(int fd, const sockaddr_in& peer, CPTOPUdpServer* server)
    : CChannel(CT_DATAGRAM, fd), m_peer(peer), m_pServer(server) {
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on)) < 0) {
    FatalRuntimeError("Can not setsockopt\n", 19, "ptopudpnetwork/PTOPUdpChannel");
  }
}

CPTOPUdpChannel::~CPTOPUdpChannel() {
  if (m_pServer != nullptr) m_pServer->removeClient(m_peer);
}

const char* CPTOPUdpChannel::GetRemoteName() {
  // Each channel class keeps its own buffer for the text.
  static thread_local char name[INET_ADDRSTRLEN];
  return PeerAddressText(GetId(), name, sizeof(name));
}

void CPTOPUdpChannel::DropDatagram() {
  char byte;
  recv(GetId(), &byte, sizeof(byte), MSG_DONTWAIT);
}

int CPTOPUdpChannel::ReadImp(int size, char* buffer) {
  if (size <= 0) return 0;
  struct sockaddr_in source;
  memset(&source, 0, sizeof(source));
  socklen_t sourceLength = sizeof(source);
  // MSG_TRUNC makes the peek give the datagram's whole length, so that one
  // longer than the buffer is told from one that fits; a result of 0 is an
  // empty datagram, nothing waiting is EAGAIN.
  ssize_t n = recvfrom(GetId(), buffer, static_cast<size_t>(size), MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT,
                       reinterpret_cast<struct sockaddr*>(&source), &sourceLength);
  if (n < 0) {
    if (errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == 251) return 0;
    return -1;
  }
  if (sourceLength < sizeof(source) || !SamePeer(source, m_peer)) {
    // Not the peer's, empty or not: a shared socket keeps it for the
    // channel of its source, an own socket has no use for it.
    if (m_pServer == nullptr) DropDatagram();
    return 0;
  }
  if (n == 0) {
    DropDatagram();
    return -1;
  }
  if (n > size) {
    // A cut datagram would reach the layers above as a different record.
    DropDatagram();
    if (UseNetExceptionLog) {
      CLogger::GetInstance()->output(7, "CPTOPUdpChannel::ReadImp dropped a datagram of %d bytes\n",
                                     static_cast<int>(n));
    }
    return 0;
  }
  n = recv(GetId(), buffer, static_cast<size_t>(size), MSG_DONTWAIT);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  if (errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == 251) return 0;
  return -1;
}

int CPTOPUdpChannel::WriteImp(int length, char* data) {
  ssize_t n = sendto(GetId(), data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL,
                     reinterpret_cast<const struct sockaddr*>(&m_peer), sizeof(m_peer));
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  if (UseNetExceptionLog) CLogger::GetInstance()->output(7, "CPTOPUdpChannel::WriteImp GET_LAST_SOCK_ERROR()=%d\n", errno);
  return -1;
}

bool CPTOPUdpChannel::AvailableImp() { return true; }

bool CPTOPUdpChannel::DisconnectImp() {
  if (m_pServer == nullptr) close(GetId());
  return false;
}

bool CPTOPUdpChannel::CheckConnectionImp() { return true; }
