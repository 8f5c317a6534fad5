/*
 * Keeps one datagram socket for all peers and a registry of the peers that have channels on it.
 * Accept peeks at the next datagram's source and, when it is new, registers it and wraps the
 * shared socket in a channel. The channel's destructor calls removeClient, so the same source can
 * be accepted again afterwards. m_lock guards the registry.
 */
#include "ptopudpnetwork/PTOPUdpServer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "network/ServiceName.h"
#include "ptopudpnetwork/PTOPUdpChannel.h"
#include "utility/Error.h"

CPTOPUdpServer::CPTOPUdpServer(CServiceName* name) : CServerBase(name), m_nSocket(-1) {
  m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
  if (m_nSocket < 0) {
    FatalRuntimeError("Can not create socket for peer-to-peer udp CServer", 13, "ptopudpnetwork/PTOPUdpServer");
  }
  int on = 1;
  setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<unsigned short>(name->GetServerPort()));
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  FatalRuntimeError("Can not bind port for peer-to-peer udp CServer", 22, "ptopudpnetwork/PTOPUdpServer");
}

CPTOPUdpServer::~CPTOPUdpServer() {
  CLockGuard<CMutex> guard(m_lock);
  m_peers.clear();
}

std::string CPTOPUdpServer::PeerKey(const sockaddr_in& peer) {
  char host[INET_ADDRSTRLEN];
  // On failure the key is just ":port".
  if (inet_ntop(AF_INET, &peer.sin_addr, host, sizeof(host)) == nullptr) host[0] = '\0';
  char key[INET_ADDRSTRLEN + 8];
  snprintf(key, sizeof(key), "%s:%d", host, ntohs(peer.sin_port));
  return key;
}

CChannel* CPTOPUdpServer::Accept(int) {
  char peek[50];
  struct sockaddr_in source;
  memset(&source, 0, sizeof(source));
  socklen_t length = sizeof(source);
  if (recvfrom(m_nSocket, peek, sizeof(peek), MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<struct sockaddr*>(&source),
               &length) < 0) {
    // No datagram or an error: registerClient refuses the zero source, so Accept gives null.
    memset(&source, 0, sizeof(source));
  }
  if (!registerClient(source)) return nullptr;
  return CreateChannel(m_nSocket, source);
}

bool CPTOPUdpServer::registerClient(const sockaddr_in& peer) {
  std::string key = PeerKey(peer);
  CLockGuard<CMutex> guard(m_lock);
  if (peer.sin_addr.s_addr == 0 || m_peers.count(key) != 0) return false;
  // Only the key is used; the value stays 0.
  m_peers[key] = 0;
  printf("create peer-to-peer channel ok %s\n", key.c_str());
  return true;
}

void CPTOPUdpServer::removeClient(const sockaddr_in& peer) {
  std::string key = PeerKey(peer);
  CLockGuard<CMutex> guard(m_lock);
  m_peers.erase(key);
  printf("remove peer-to-peer channel ok %s\n", key.c_str());
}

CChannel* CPTOPUdpServer::CreateChannel(int fd, const sockaddr_in& peer) { return new CPTOPUdpChannel(fd, peer, this); }
