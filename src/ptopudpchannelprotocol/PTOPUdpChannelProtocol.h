// The bottom layer of a UDP session: each datagram read from the channel
// goes up as one package, and each package sent is one datagram.
#ifndef QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPCHANNELPROTOCOL_H
#define QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPCHANNELPROTOCOL_H

#include "channelprotocol/Protocol.h"

class CChannel;

class CPTOPUdpChannelPackage : public CPackage {
 public:
  explicit CPTOPUdpChannelPackage(int size);
  ~CPTOPUdpChannelPackage() override;

  int GetActiveID() override;
  // One datagram is one frame.
  int ValidPackage() override;
  // One read of up to the whole buffer into an emptied window; the Read
  // result.
  int ReadFromChannel(CChannel* channel);

 private:
  int m_nSize;
};

class CPTOPUdpChannelProtocol : public CProtocol {
 public:
  CPTOPUdpChannelProtocol(CReactor* reactor, CChannel* channel, int size);
  ~CPTOPUdpChannelProtocol() override;

  int HandleInput() override;
  int HandleOutput() override;
  void OnTimer(int timerId) override;
  void GetIds(int* readId, int* writeId) override;
  // One write of the whole window: 0 when all of it went out, else -1.
  // Nothing is queued.
  int Push(CPackage* package, CProtocol* upper) override;
  int Flush();

  CChannel* GetChannel() const { return m_pChannel; }

 private:
  CChannel* m_pChannel;  // owned by the session
  CPTOPUdpChannelPackage m_recvPackage;
};

#endif
