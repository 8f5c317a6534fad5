// The multicast market-data receiver of an API object. The front announces
// a group on the TCP session; the receiver joins it on one local interface
// after another (the TCP session's own first) until a datagram from the
// announced source arrives, tells the front through the engine that the
// channel works, and from then on merges depth records into the engine's
// depth cache and delivers depth and for-quote records that pass the
// application's subscriptions. One group socket, on a reactor thread of its
// own; other threads only post events to it or change the filters.
#ifndef QBNC_USERAPI_MULTICASTMDUSERAPIIMPLBASE_H
#define QBNC_USERAPI_MULTICASTMDUSERAPIIMPLBASE_H

#include <netinet/in.h>

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "event/EventHandler.h"
#include "event/Mutex.h"
#include "event/SelectReactor.h"
#include "qbndata/QbnData.h"
#include "udpmdprotocol/UdpMDPackage.h"
#include "userapi/QuarnTopicMarketDataStorage.h"

class CChannel;

namespace ZVKGlobal {

class CQuarnQbncUserApiImplBase;

const int EVENT_MULTICAST_GROUP_INFO = 0x42000;
const int EVENT_MULTICAST_GROUP_DOWN = 0x42001;
const int EVENT_MULTICAST_JOIN_NEXT = 0x42002;
const int TIMER_MULTICAST_JOIN = 1000;
// How long a membership may stay silent, and the pause once every
// interface has been tried.
const int MULTICAST_JOIN_WAIT_MS = 10000;
const int MULTICAST_JOIN_PAUSE_MS = 5000;
const int MULTICAST_RECEIVE_BUFFER = 0x100000;
const int MULTICAST_DATAGRAM_SIZE = 2048;

// Instrument subscriptions: ExchangeID, then InstrumentID, byte-wise.
struct spec_less {
  bool operator()(const CQuarnQbncSpecificInstrumentField& a, const CQuarnQbncSpecificInstrumentField& b) const;
};

class CMulticastMDUserApiImplBase : public CEventHandler {
 public:
  // Owns the reactor from here on; Release deletes it.
  CMulticastMDUserApiImplBase(CSelectReactor* reactor, CQuarnQbncUserApiImplBase* api);
  ~CMulticastMDUserApiImplBase() override;

  int HandleInput() override;
  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  void GetIds(int* readId, int* writeId) override;

  // Lists the interfaces and starts the receiver's thread; once.
  virtual void Init();
  virtual int Join();
  // Stops the thread, deletes the receiver and then its reactor.
  virtual void Release();
  // Ends the receiver's thread and waits for it; Release then only
  // deletes.
  void StopThread();

  // API thread. With a record: a group was announced on the session over
  // channel; it is checked, and the channel's local address is taken here,
  // while the channel surely stands. Without one: the session is gone.
  void NotifyGroupStatus(CQBNMulticastGroupInfoField* info, CChannel* channel);
  // Any thread: the filters of what is delivered.
  void SubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count);
  void UnSubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count);
  void SubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count);
  void UnSubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count);
  // Whether a record of this instrument and exchange is delivered. An
  // instrument subscribed without an exchange matches it on any exchange.
  bool PassesFilter(const char* instrumentId, const char* exchangeId);

  // A group the front may announce: a multicast group (224.0.0.0/4) and a
  // source, both dotted IPv4 texts of at most 15 characters, and a port
  // from 1 to 65535. False with the reason otherwise.
  static bool CheckGroupInfo(const CQBNMulticastGroupInfoField* info, const char** reason);
  // The local IPv4 addresses, in the system's order.
  static std::vector<std::string> ListInterfaces();

  // Seams, before Init: the interfaces to try in place of the system's,
  // the join wait and pause, the receive buffer asked for, and the calls
  // that make the group socket.
  void SetInterfaces(const std::vector<std::string>& interfaces);
  void SetJoinTimes(int waitMs, int pauseMs);
  void SetReceiveBufferSize(int bytes) { m_nReceiveBufferSize = bytes; }
  typedef int (*TSocketCall)(int domain, int type, int protocol);
  typedef int (*TIoctlCall)(int fd, unsigned long request, int* value);
  void SetSystemCalls(TSocketCall socketCall, TIoctlCall ioctlCall);
  // One join on the given interface, as the receiver's thread makes it;
  // also for a driver that runs the receiver without its thread. True when
  // the membership was granted.
  bool JoinGroup(const CQBNMulticastGroupInfoField& group, const char* interfaceAddress);
  CSelectReactor* GetReceiverReactor() const { return m_pReactor; }

 private:
  enum TJoinResult { kJoined, kRefused, kRetry };
  struct TAnnouncement {
    CQBNMulticastGroupInfoField info;
    char localAddress[INET_ADDRSTRLEN];
    unsigned int generation;
  };

  TJoinResult JoinOn(const char* interfaceAddress);
  void OnGroupInfo(unsigned int generation);
  void OnGroupDown();
  void OnJoinNext(unsigned int epoch);
  void CloseSocket();
  void PostJoinNext();
  void HandleDepth(CQuarnQbncUserApiImplBase* api);
  void HandleForQuote(CQuarnQbncUserApiImplBase* api);
  template <typename TRecord>
  void SetInstrumentFlags(TRecord* records, int count, bool flag);
  void SetExchangeFlags(CQuarnQbncExchangeField* exchanges, int count, bool flag);

  CSelectReactor* m_pReactor;
  CQuarnQbncUserApiImplBase* m_pTcpUserApi;
  // The rest up to the filters is used on the receiver's thread only.
  int m_nSocket;
  sockaddr_in m_SourceAddr;
  char m_RecvBuffer[MULTICAST_DATAGRAM_SIZE];
  CUdpMDPackage m_RecvPackage;
  std::list<std::string> m_listInterface;
  std::list<std::string>::iterator m_itCurrentInterface;
  CQBNMulticastGroupInfoField m_GroupInfo;
  bool m_bChannelReady;
  // Bumped by every announcement and by group down: a join step posted
  // before either is stale.
  unsigned int m_nJoinEpoch;
  bool m_bBufferCapLogged;

  std::map<CQuarnQbncSpecificInstrumentField, bool, spec_less> m_mapInstrumentFilter;
  std::map<CUFStringType<8>, bool> m_mapExchangeFilter;
  CMutex m_lockFilter;

  // The latest announcement, handed from the API thread.
  std::mutex m_lockAnnouncement;
  TAnnouncement m_Announcement;  // guarded by m_lockAnnouncement

  std::atomic<bool> m_bStarted;
  bool m_bInterfacesSet;
  int m_nJoinWaitMs;
  int m_nJoinPauseMs;
  int m_nReceiveBufferSize;
  TSocketCall m_pfnSocket;
  TIoctlCall m_pfnIoctl;
};

}  // namespace ZVKGlobal

#endif
