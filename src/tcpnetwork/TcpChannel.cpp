#include "tcpnetwork/TcpChannel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "network/SocketMode.h"
#include "utility/Error.h"
#include "utility/Logger.h"

CTcpChannel::CTcpChannel(int fd) : CChannel(CT_STREAM, fd) {
  if (SetNonBlockingMode(fd) < 0) FatalRuntimeError("Can not set FIONBIO\n", 35, "tcpnetwork/TcpChannel");
}

CTcpChannel::~CTcpChannel() {}

const char* CTcpChannel::GetRemoteName() {
  // Each channel class keeps its own buffer for the text.
  static thread_local char name[INET_ADDRSTRLEN];
  return PeerAddressText(GetId(), name, sizeof(name));
}

int CTcpChannel::ReadImp(int size, char* buffer) {
  ssize_t n = recv(GetId(), buffer, size > 0 ? static_cast<size_t>(size) : 0, 0);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;  // the peer closed the connection
  // EINTR only means a signal came first; the socket is still fine.
  if (errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == 251) return 0;
  return -1;
}

int CTcpChannel::WriteImp(int length, char* data) {
  // MSG_NOSIGNAL: a reset peer is an error result, not a process-ending signal.
  ssize_t n = send(GetId(), data, length > 0 ? static_cast<size_t>(length) : 0, MSG_NOSIGNAL);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) return -1;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  if (UseNetExceptionLog) CLogger::GetInstance()->output(7, "GET_LAST_SOCK_ERROR()=%d\n", errno);
  return -1;
}

bool CTcpChannel::ShortReadDrains() { return true; }

bool CTcpChannel::AvailableImp() { return true; }

bool CTcpChannel::DisconnectImp() {
  close(GetId());
  return false;
}

bool CTcpChannel::CheckConnectionImp() { return true; }
