// The bottom layer of a session: reads the channel into a receive buffer
// and offers the bytes upwards, and queues what the layers above send in a
// locked send buffer that it writes out whenever the socket allows.
#ifndef QBNC_CHANNELPROTOCOL_CHANNELPROTOCOL_H
#define QBNC_CHANNELPROTOCOL_CHANNELPROTOCOL_H

#include <atomic>

#include "channelprotocol/Protocol.h"
#include "datastruct/CacheList.h"
#include "event/Mutex.h"

class CChannel;

// Sent by the channel layer to its session; also the disconnect reasons.
const int EVENT_CHANNEL_READ_ERROR = 0x1001;
const int EVENT_CHANNEL_WRITE_ERROR = 0x1002;

// The receive buffer: every byte in the window is one frame to the layer.
class CChannelPackage : public CPackage {
 public:
  explicit CChannelPackage(int size);
  ~CChannelPackage() override;

  int GetActiveID() override;
  int ValidPackage() override;
  // Reads from the channel behind the bytes not yet consumed (a stream) or
  // in place of them (a datagram). The result of the channel's Read; -1
  // when a stream buffer is full of unconsumed bytes. `asked`, when given,
  // receives the number of bytes the read was offered room for.
  int ReadFromChannel(CChannel* channel, int* asked = nullptr);

 private:
  int m_nSize;
};

class CChannelProtocol : public CProtocol {
 public:
  CChannelProtocol(CReactor* reactor, CChannel* channel, int bufferSize);
  ~CChannelProtocol() override;

  int HandleInput() override;
  int HandleOutput() override;
  void OnTimer(int timerId) override;
  void GetIds(int* readId, int* writeId) override;

  // Takes a finished frame from the layer above. Any thread.
  int Push(CPackage* package, CProtocol* upper) override;
  // Writes queued bytes under the send lock; a failed write is sent to the
  // session as EVENT_CHANNEL_WRITE_ERROR and gives its negative result.
  int Flush();
  // The same without the lock and without the event.
  int FlushNoLock();
  // Whether bytes wait in the send buffer; no lock taken.
  bool IsWriteBusy();
  // Closes the channel under the send lock, so that a sender on another
  // thread never writes into a closed (and maybe reused) descriptor.
  bool DisconnectChannel();

  CChannel* GetChannel() const { return m_pChannel; }

 private:
  // Up to 8 writes of at most 8192 bytes from the head of the send buffer;
  // stops when it is empty or a write was short. The failing write's
  // result, else 0. The caller holds the lock.
  int WriteQueued();

  CMutex m_lockSend;
  CChannel* m_pChannel;  // owned by the session
  CCacheList m_sendBuffer;
  // Whether the send buffer holds bytes; changed under the send lock, read
  // without it.
  std::atomic<bool> m_bWriteBusy;
  CChannelPackage m_recvPackage;
};

#endif
