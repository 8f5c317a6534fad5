// A pseudo-connection to one peer over a UDP socket: every datagram goes to
// the peer, and only datagrams from the peer's own address and port are
// read, one per call.
#ifndef QBNC_PTOPUDPNETWORK_PTOPUDPCHANNEL_H
#define QBNC_PTOPUDPNETWORK_PTOPUDPCHANNEL_H

#include <netinet/in.h>

#include "network/Channel.h"

class CPTOPUdpServer;

class CPTOPUdpChannel : public CChannel {
 public:
  // A channel without server owns the socket; one on a server's socket
  // leaves it to the server.
  CPTOPUdpChannel(int fd, const sockaddr_in& peer, CPTOPUdpServer* server);
  // With a server, the peer leaves its registry; the socket is not closed.
  ~CPTOPUdpChannel() override;

  const char* GetRemoteName() override;
  const sockaddr_in& GetPeer() const { return m_peer; }

 protected:
  // One datagram of the peer, or 0 when none is waiting or the next one is
  // someone else's or too long for the buffer (dropped); -1 on an error or
  // an empty datagram from the peer.
  int ReadImp(int size, char* buffer) override;
  int WriteImp(int length, char* data) override;
  bool AvailableImp() override;
  bool DisconnectImp() override;
  bool CheckConnectionImp() override;

 private:
  // Takes the waiting datagram off the socket unread.
  void DropDatagram();

  sockaddr_in m_peer;
  CPTOPUdpServer* m_pServer;  // not owned
};

// Whether two IPv4 socket addresses name the same address and port.
bool SamePeer(const sockaddr_in& a, const sockaddr_in& b);

#endif
