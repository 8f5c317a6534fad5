// The heartbeat layer of a UDP session: a two-byte datagram is the peer's
// heartbeat and is consumed; every other datagram goes up with active id 1.
// When heartbeats are on, a quiet session sends one itself.
#ifndef QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPHEARTBEATPROTOCOL_H
#define QBNC_PTOPUDPCHANNELPROTOCOL_PTOPUDPHEARTBEATPROTOCOL_H

#include "channelprotocol/Protocol.h"
#include "ptopudpchannelprotocol/PTOPUdpSession.h"

const int TIMER_UDP_HEARTBEAT = 1025;
const int UDP_HEARTBEAT_INTERVAL_MS = 5000;
const int EVENT_UDP_HEARTBEAT_SEND_ERROR = 0x3002;
const int EVENT_UDP_HEARTBEAT_PACKAGE_ERROR = 0x3003;
// The receive buffer of a heartbeat session.
const int UDP_SESSION_BUFFER_SIZE = 1024;

class CPTOPUdpHeartBeatPackage : public CPackage {
 public:
  CPTOPUdpHeartBeatPackage();
  ~CPTOPUdpHeartBeatPackage() override;

  int GetActiveID() override;
  int ValidPackage() override;
  int MakePackage() override;
  // The two heartbeat bytes at the start of the buffer; gives 2.
  virtual int MakePTOPUdpHeartBeatPackage();
};

class CPTOPUdpHeartBeatProtocol : public CProtocol {
 public:
  explicit CPTOPUdpHeartBeatProtocol(CReactor* reactor);
  ~CPTOPUdpHeartBeatProtocol() override;

  int Pop(CPackage* package) override;
  int OnRecvErrorPackage(CPackage* package) override;
  int Push(CPackage* package, CProtocol* upper) override;
  void OnTimer(int timerId) override;

  void EnableHeartbeat(bool on);
  int SendHeartBeat();
  bool IsHeartbeatEnabled() const { return m_bHeartbeat; }

 private:
  unsigned int Now() const;

  unsigned int m_nLastActivity;
  bool m_bHeartbeat;
};

class CPTOPUdpHeartBeatSession : public CPTOPUdpSession {
 public:
  CPTOPUdpHeartBeatSession(CReactor* reactor, CChannel* channel);
  ~CPTOPUdpHeartBeatSession() override;

  int HandleEvent(int eventId, unsigned int param, void* data) override;
  CPTOPUdpHeartBeatProtocol* GetHeartBeatProtocol() const { return m_pHeartBeatProtocol; }

 protected:
  CPTOPUdpHeartBeatProtocol* m_pHeartBeatProtocol;  // owned
};

#endif
