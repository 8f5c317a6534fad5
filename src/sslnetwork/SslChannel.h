// A TLS stream channel: the TCP channel's socket with every read and write
// going through the connection's TLS object.
#ifndef QBNC_SSLNETWORK_SSLCHANNEL_H
#define QBNC_SSLNETWORK_SSLCHANNEL_H

#include <openssl/ssl.h>

#include <mutex>

#include "tcpnetwork/TcpChannel.h"

class CSslChannel : public CTcpChannel {
 public:
  // Takes the TLS object over; it must be connected on fd.
  CSslChannel(SSL* ssl, int fd);
  // Frees the TLS object. A channel still connected says goodbye first;
  // after Disconnect the socket is closed and maybe reused, so nothing is
  // written then.
  ~CSslChannel() override;

  bool HasPendingInput() override;
  // A read gives one record's bytes while later records may wait.
  bool ShortReadDrains() override;

 protected:
  int ReadImp(int size, char* buffer) override;
  int WriteImp(int length, char* data) override;
  // Sends the close notification, then closes the socket.
  bool DisconnectImp() override;

 private:
  // One SSL object is never used by two threads at once: application
  // threads write under the session's send lock while the reactor reads.
  std::mutex m_lock;
  SSL* m_pSSL;
  // After a fatal TLS error no shutdown may be attempted.
  bool m_bFailed;
};

#endif
