// The top of the UDP market-data stack: channel layer, heartbeat layer and
// the market-data layer, which takes each datagram as one text record and
// hands it to the session's package handler.
#ifndef QBNC_UDPMDPROTOCOL_UDPMDSESSION_H
#define QBNC_UDPMDPROTOCOL_UDPMDSESSION_H

#include "channelprotocol/Protocol.h"
#include "ptopudpchannelprotocol/PTOPUdpHeartBeatProtocol.h"
#include "udpmdprotocol/UdpMDPackage.h"

const int EVENT_UDP_MD_PACKAGE_ERROR = 0xF001;

class CUdpMDSession;

class CUdpMDSessionCallback {
 public:
  // The record is valid only during the call.
  virtual int HandlePackage(CUdpMDPackage* package, CUdpMDSession* session) = 0;

 protected:
  ~CUdpMDSessionCallback() {}
};

class CUdpMDProtocol : public CProtocol {
 public:
  explicit CUdpMDProtocol(CReactor* reactor);
  ~CUdpMDProtocol() override;

  // To the default callback when one is set (its result is not used).
  int Pop(CPackage* package) override;
  int OnRecvErrorPackage(CPackage* package) override;
  void SetDefaultCallback(CProtocolCallback* callback) {
    m_pCallback = callback;
    RegisterUpperHandler(callback);
  }

 private:
  CProtocolCallback* m_pCallback;
};

class CUdpMDSession : public CProtocolCallback, public CPTOPUdpHeartBeatSession {
 public:
  CUdpMDSession(CReactor* reactor, CChannel* channel);
  ~CUdpMDSession() override;

  int HandlePackage(CPackage* package, CProtocol* layer) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;

  void RegisterPackageHandler(CUdpMDSessionCallback* handler) { m_pPackageHandler = handler; }
  void EnableHeartbeat(bool on) { m_pHeartBeatProtocol->EnableHeartbeat(on); }
  int SendRequestPackage(CUdpMDPackage* package);
  CUdpMDProtocol* GetMDProtocol() const { return m_pMDProtocol; }

 private:
  CUdpMDProtocol* m_pMDProtocol;  // owned
  CUdpMDSessionCallback* m_pPackageHandler;
};

#endif
