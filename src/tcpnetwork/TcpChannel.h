// A non-blocking TCP stream channel.
#ifndef QBNC_TCPNETWORK_TCPCHANNEL_H
#define QBNC_TCPNETWORK_TCPCHANNEL_H

#include "network/Channel.h"

class CTcpChannel : public CChannel {
 public:
  // Switches the socket to non-blocking mode.
  explicit CTcpChannel(int fd);
  ~CTcpChannel() override;

  // The peer's dotted IPv4 address, or "" when unknown. The text lives in a
  // per-thread buffer that the next call on the same thread overwrites.
  const char* GetRemoteName() override;
  // A stream socket's read takes everything it holds, up to the size.
  bool ShortReadDrains() override;

 protected:
  int ReadImp(int size, char* buffer) override;
  int WriteImp(int length, char* data) override;
  bool AvailableImp() override;
  bool DisconnectImp() override;
  bool CheckConnectionImp() override;
};

#endif
