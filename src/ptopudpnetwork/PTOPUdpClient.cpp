/*
 * Makes a peer-to-peer UDP channel from a service name. Connect checks the port, opens an unbound
 * IPv4 datagram socket, resolves the peer address, and sets the socket non-blocking with 1 MiB
 * buffers. CreateChannel then hands the socket to a new channel. m_nSocket holds the descriptor
 * only between those steps.
 */
#include "ptopudpnetwork/PTOPUdpClient.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "network/ResolveHost.h"
#include "network/SocketMode.h"
#include "network/ServiceName.h"
#include "ptopudpnetwork/PTOPUdpChannel.h"
#include "utility/Error.h"
#include "utility/Logger.h"

namespace {
const int kSocketBufferSize = 1048576;
}

CPTOPUdpClient::CPTOPUdpClient() : m_nSocket(-1) {}

CPTOPUdpClient::~CPTOPUdpClient() {}

CChannel* CPTOPUdpClient::Connect(CServiceName* name) {
  ClearErrorText();
  int port = name->GetServerPort();
  if (!IsValidPort(port)) FatalDesignError("Invalid port", 32, "ptopudpnetwork/PTOPUdpClient");
  m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
  if (m_nSocket < 0) {
    // Out of descriptors is passing: the connecter tries again.
    CLogger::GetInstance()->output(7, "Can not create socket for peer-to-peer udp CClient, errno=%d\n", errno);
    SetErrorText("Can not create socket for peer-to-peer udp CClient");
    return nullptr;
  }
  int on = 1;
  setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));

  struct sockaddr_in peer;
  if (!ServerAddress(name->GetServerHost(), port, &peer)) {
    // Reset to -1 so that no later call sees a closed descriptor.
    close(m_nSocket);
    m_nSocket = -1;
    SetErrorText("Can not resolve host");
    return nullptr;
  }

  if (SetNonBlockingMode(m_nSocket) < 0) FatalRuntimeError("Can not set FIONBIO for socket", 78, "ptopudpnetwork/PTOPUdpClient");
  int size = kSocketBufferSize;
  setsockopt(m_nSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  setsockopt(m_nSocket, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
  return CreateChannel(peer);
}

CChannel* CPTOPUdpClient::CreateChannel(const sockaddr_in& peer) {
  // No server: the channel owns the socket and closes it on disconnect, and the client keeps
  // nothing.
  CChannel* channel = new CPTOPUdpChannel(m_nSocket, peer, nullptr);
  m_nSocket = -1;
  return channel;
}
