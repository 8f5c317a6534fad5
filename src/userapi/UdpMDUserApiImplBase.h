// The UDP market-data receiver of an API object: one peer-to-peer UDP
// session to a front, logged in with the SessionID of the current TCP
// login, receiving depth market data and for-quote notices as text
// records. Depth records are merged into the engine's depth cache. Runs on
// a reactor thread of its own; the engine's calls reach that thread as
// events.
#ifndef QBNC_USERAPI_UDPMDUSERAPIIMPLBASE_H
#define QBNC_USERAPI_UDPMDUSERAPIIMPLBASE_H

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "event/SelectReactor.h"
#include "ptopudpchannelprotocol/PTOPUdpSessionFactory.h"
#include "udpmdprotocol/UdpMDPackage.h"
#include "udpmdprotocol/UdpMDSession.h"

namespace ZVKGlobal {

class CQuarnQbncUserApiImplBase;

const int TIMER_UDP_LOGIN = 1028;
const int UDP_LOGIN_INTERVAL_MS = 1000;
// Engine → receiver, posted: param the SessionID of a TCP login.
const int EVENT_UDP_MD_REQ_LOGIN = 0x4190A;
// Engine → receiver, posted: the TCP session is lost.
const int EVENT_UDP_MD_FORCE_DISCONNECT = 0x4190B;
// The reason of a UDP session ended for the loss of the TCP session.
const int UDP_MD_TCP_SESSION_LOST = 0x1006;
// Room for a "udpp" location, its terminator included.
const int UDP_MD_LOCATION_SIZE = 72;

class CUdpMDUserApiImplBase : public CPTOPUdpSessionFactory, public CUdpMDSessionCallback {
 public:
  // Owns the reactor from here on; Release deletes it.
  explicit CUdpMDUserApiImplBase(CSelectReactor* reactor);
  ~CUdpMDUserApiImplBase() override;

  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  CPTOPUdpSession* CreateSession(CChannel* channel, bool fromListener) override;
  void OnSessionConnected(CPTOPUdpSession* session) override;
  void OnSessionDisconnected(CPTOPUdpSession* session, int reason) override;

  // Starts the receiver's thread and then the connect thread; once.
  virtual void Init();
  virtual int Join();
  // Stops the thread, deletes the receiver and then its reactor.
  virtual void Release();
  virtual void RegQbncTcpUserApiImpl(CQuarnQbncUserApiImplBase* api);
  // A "udpp" location; one already registered is not added again.
  virtual void RegisterFront(char* location);
  // Any thread: both are carried out on the receiver's thread.
  virtual int ReqUdpUserLogin(unsigned int tcpSessionID);
  virtual void forceSessionDisconnected();
  int HandlePackage(CUdpMDPackage* package, CUdpMDSession* session) override;
  virtual void OnIntlRtnDepthMarketData(CUdpMDPackage* package, unsigned short series);
  virtual void OnIntlRtnForQuoteRsp(CUdpMDPackage* package);

  // The "udpp" location of a front: its host and port only, never a
  // proxy's part. False, with a log line, when the front has no port or
  // the location does not fit the buffer.
  static bool FormLocation(const char* frontLocation, char* buffer, int size);

  bool IsStarted() const { return m_bStarted.load(); }
  CSelectReactor* GetReceiverReactor() const { return m_pReactor; }
  // Seam, before Init: the interval of the login retries.
  void SetLoginInterval(int milliseconds);
  size_t GetFrontCount();
  // Receiver's thread only.
  CPTOPUdpSession* GetCurrentSession() const { return m_pSession; }
  bool IsUdpLoggedIn() const { return m_bUdpLogin; }

 private:
  void SendLogin();

  CSelectReactor* m_pReactor;
  std::atomic<CQuarnQbncUserApiImplBase*> m_pTcpUserApi;
  // The rest is used on the receiver's thread only.
  CPTOPUdpSession* m_pSession;
  unsigned int m_nTcpSessionID;
  bool m_bUdpLogin;
  CUdpMDPackage m_UserLoginPackage;
  std::atomic<bool> m_bStarted;
  std::mutex m_lockFronts;
  std::set<std::string> m_fronts;  // guarded by m_lockFronts
};

}  // namespace ZVKGlobal

#endif
