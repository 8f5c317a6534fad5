/*
 * Runs the multicast receiver on its own reactor thread. The API thread hands over each announced
 * group through a mutex-guarded record stamped with a generation and posts only that number. The
 * receiver's handler then copies the group, puts the session's local address at the head of the
 * interface list and steps through the list with JOIN_NEXT events stamped with a join epoch, so
 * steps posted before a newer announcement or a group down are dropped. One timer serves both as
 * the wait for a first datagram after a join and as the pause after the whole list was tried.
 * Datagrams from the announced source are decoded and delivered through the subscription filters,
 * which any thread may change under their own lock.
 */
#include "userapi/MulticastMDUserApiImplBase.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "network/Channel.h"
#include "userapi/QuarnQbncUserApiImplBase.h"
#include "utility/Logger.h"

namespace ZVKGlobal {

namespace {

// Once the channel is ready, a datagram of exactly this many bytes is taken as a heartbeat and
// dropped.
const int kHeartbeatSize = 2;

// Gives ioctl the fixed signature of TIoctlCall, so it can be the default that SetSystemCalls
// replaces.
int SystemIoctl(int fd, unsigned long request, int* value) { return ioctl(fd, request, value); }

// A text member copied to at most its capacity less one, terminated.
template <size_t N>
void CopyText(char (&target)[N], const char* source, size_t sourceSize) {
  // The whole target is zeroed first, so the text is always terminated and its tail is zero. At
  // most min(N-1, sourceSize) bytes are read, stopping at a NUL; e.g. N 31 and "AB12" copies 4
  // bytes and leaves 27 zero bytes.
  memset(target, 0, N);
  if (source != nullptr) memcpy(target, source, strnlen(source, std::min(N - 1, sourceSize)));
}

// Both fields come out terminated even from unterminated fixed-size inputs, which spec_less's
// strcmp relies on.
CQuarnQbncSpecificInstrumentField InstrumentKey(const char* instrumentId, size_t instrumentSize, const char* exchangeId,
                                                size_t exchangeSize) {
  CQuarnQbncSpecificInstrumentField key;
  CopyText(key.InstrumentID, instrumentId, instrumentSize);
  CopyText(key.ExchangeID, exchangeId, exchangeSize);
  return key;
}

bool ParseAddress(const char* text, size_t size, in_addr* address) {
  size_t length = strnlen(text, size);
  if (length == 0 || length >= INET_ADDRSTRLEN) return false;
  char terminated[INET_ADDRSTRLEN];
  memcpy(terminated, text, length);
  terminated[length] = '\0';
  return inet_pton(AF_INET, terminated, address) == 1;
}

}  // namespace

// Exchange first, then instrument: a strict weak ordering as long as both keys are terminated.
bool spec_less::operator()(const CQuarnQbncSpecificInstrumentField& a,
                           const CQuarnQbncSpecificInstrumentField& b) const {
  int byExchange = strcmp(a.ExchangeID, b.ExchangeID);
  if (byExchange != 0) return byExchange < 0;
  return strcmp(a.InstrumentID, b.InstrumentID) < 0;
}

// A socket of -1 means none is open. The interface iterator points to the end until an
// announcement arrives, and the system calls default to the real socket and ioctl.
CMulticastMDUserApiImplBase::CMulticastMDUserApiImplBase(CSelectReactor* reactor, CQuarnQbncUserApiImplBase* api)
    : CEventHandler(reactor),
      m_pReactor(reactor),
      m_pTcpUserApi(api),
      m_nSocket(-1),
      m_bChannelReady(false),
      m_nJoinEpoch(0),
      m_bBufferCapLogged(false),
      m_bStarted(false),
      m_bInterfacesSet(false),
      m_nJoinWaitMs(MULTICAST_JOIN_WAIT_MS),
      m_nJoinPauseMs(MULTICAST_JOIN_PAUSE_MS),
      m_nReceiveBufferSize(MULTICAST_RECEIVE_BUFFER),
      m_pfnSocket(socket),
      m_pfnIoctl(SystemIoctl) {
  memset(&m_SourceAddr, 0, sizeof(m_SourceAddr));
  memset(&m_GroupInfo, 0, sizeof(m_GroupInfo));
  memset(&m_Announcement, 0, sizeof(m_Announcement));
  m_itCurrentInterface = m_listInterface.end();
}

// Only the socket is closed here; Release stops the thread before it deletes the receiver.
CMulticastMDUserApiImplBase::~CMulticastMDUserApiImplBase() { CloseSocket(); }

// Marks the list as set, so Init keeps it rather than reading the system's. The iterator is reset
// because the old one pointed into the replaced list.
void CMulticastMDUserApiImplBase::SetInterfaces(const std::vector<std::string>& interfaces) {
  m_listInterface.assign(interfaces.begin(), interfaces.end());
  m_itCurrentInterface = m_listInterface.end();
  m_bInterfacesSet = true;
}

void CMulticastMDUserApiImplBase::SetJoinTimes(int waitMs, int pauseMs) {
  m_nJoinWaitMs = waitMs;
  m_nJoinPauseMs = pauseMs;
}

// A null pointer restores the system call, so both seams can be reset independently.
void CMulticastMDUserApiImplBase::SetSystemCalls(TSocketCall socketCall, TIoctlCall ioctlCall) {
  m_pfnSocket = socketCall != nullptr ? socketCall : socket;
  m_pfnIoctl = ioctlCall != nullptr ? ioctlCall : SystemIoctl;
}

// Only entries with an IPv4 address are kept. A getifaddrs failure yields an empty list.
std::vector<std::string> CMulticastMDUserApiImplBase::ListInterfaces() {
  std::vector<std::string> interfaces;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return interfaces;
  for (ifaddrs* entry = all; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const sockaddr_in* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof(text)) != nullptr) interfaces.push_back(text);
  }
  freeifaddrs(all);
  return interfaces;
}

void CMulticastMDUserApiImplBase::Init() {
  // exchange returns the previous value, so any later Init returns before registering a second
  // time.
  if (m_bStarted.exchange(true)) return;
  if (!m_bInterfacesSet) {
    std::vector<std::string> interfaces = ListInterfaces();
    m_listInterface.assign(interfaces.begin(), interfaces.end());
    m_itCurrentInterface = m_listInterface.end();
  }
  // Before the thread runs: registration belongs to the reactor's thread.
  m_pReactor->RegisterIO(this);
  m_pReactor->Create();
}

// 1 when the reactor's Join reports true, 0 otherwise.
int CMulticastMDUserApiImplBase::Join() { return m_pReactor->Join() ? 1 : 0; }

void CMulticastMDUserApiImplBase::StopThread() {
  // Only the first call after Init stops the thread. A repeated call, or one before Init, does
  // nothing.
  if (!m_bStarted.exchange(false)) return;
  m_pReactor->Stop(0);
  m_pReactor->Join();
}

// The reactor pointer is saved first because the member cannot be read once this object is
// deleted. The receiver goes before the reactor it was registered with.
void CMulticastMDUserApiImplBase::Release() {
  CSelectReactor* reactor = m_pReactor;
  StopThread();
  delete this;
  delete reactor;
}

bool CMulticastMDUserApiImplBase::CheckGroupInfo(const CQBNMulticastGroupInfoField* info, const char** reason) {
  in_addr group;
  in_addr source;
  if (!ParseAddress(info->GroupIP, sizeof(info->GroupIP), &group)) {
    *reason = "the group address is not an IPv4 address";
    return false;
  }
  if ((ntohl(group.s_addr) & 0xF0000000u) != 0xE0000000u) {
    *reason = "the group address is not a multicast address";
    return false;
  }
  if (info->GroupPort < 1 || info->GroupPort > 65535) {
    *reason = "the group port is out of range";
    return false;
  }
  if (!ParseAddress(info->SourceIP, sizeof(info->SourceIP), &source) || source.s_addr == htonl(INADDR_ANY) ||
      (ntohl(source.s_addr) & 0xF0000000u) >= 0xE0000000u) {
    *reason = "the source address is not a unicast IPv4 address";
    return false;
  }
  return true;
}

void CMulticastMDUserApiImplBase::NotifyGroupStatus(CQBNMulticastGroupInfoField* info, CChannel* channel) {
  // The group-down path touches no shared state here; the receiver's thread does the work on the
  // event.
  if (info == nullptr) {
    PostEvent(EVENT_MULTICAST_GROUP_DOWN, 0, nullptr);
    return;
  }
  const char* reason = "";
  // A refused announcement leaves the current group, socket and join sequence as they were, and
  // posts nothing.
  if (!CheckGroupInfo(info, &reason)) {
    CLogger::GetInstance()->output(7, "Multicast group announcement refused: %s\n", reason);
    return;
  }
  // The channel is the session's, which may be gone by the time the
  // receiver's thread joins: its address is read now.
  char local[INET_ADDRSTRLEN] = "0.0.0.0";
  if (channel != nullptr) {
    sockaddr_in address;
    socklen_t length = sizeof(address);
    memset(&address, 0, sizeof(address));
    if (getsockname(channel->GetId(), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        address.sin_family == AF_INET) {
      inet_ntop(AF_INET, &address.sin_addr, local, sizeof(local));
    }
  }
  unsigned int generation;
  {
    std::lock_guard<std::mutex> guard(m_lockAnnouncement);
    CopyText(m_Announcement.info.GroupIP, info->GroupIP, sizeof(info->GroupIP));
    m_Announcement.info.GroupPort = info->GroupPort;
    CopyText(m_Announcement.info.SourceIP, info->SourceIP, sizeof(info->SourceIP));
    memcpy(m_Announcement.localAddress, local, sizeof(local));
    // The generation goes with the event. If announcements 4 and 5 both arrive before the
    // receiver's thread runs, the event for 4 finds 5 stored and returns, so only the latest is
    // joined.
    generation = ++m_Announcement.generation;
  }
  PostEvent(EVENT_MULTICAST_GROUP_INFO, generation, nullptr);
}

// param carries a generation for group info and an epoch for a join step. Any other event goes to
// the base handler.
int CMulticastMDUserApiImplBase::HandleEvent(int eventId, unsigned int param, void* data) {
  switch (eventId) {
    case EVENT_MULTICAST_GROUP_INFO:
      OnGroupInfo(param);
      return 0;
    case EVENT_MULTICAST_GROUP_DOWN:
      OnGroupDown();
      return 0;
    case EVENT_MULTICAST_JOIN_NEXT:
      OnJoinNext(param);
      return 0;
    default:
      return CEventHandler::HandleEvent(eventId, param, data);
  }
}

void CMulticastMDUserApiImplBase::OnGroupInfo(unsigned int generation) {
  char local[INET_ADDRSTRLEN];
  {
    std::lock_guard<std::mutex> guard(m_lockAnnouncement);
    // A later announcement is on its way: that one counts.
    if (m_Announcement.generation != generation) return;
    m_GroupInfo = m_Announcement.info;
    memcpy(local, m_Announcement.localAddress, sizeof(local));
  }
  // The new epoch makes every join step already queued stale. Killing the timer ends any wait or
  // pause still running for the previous group.
  m_nJoinEpoch++;
  KillTimer(TIMER_MULTICAST_JOIN);
  auto found = std::find(m_listInterface.begin(), m_listInterface.end(), std::string(local));
  if (found != m_listInterface.end()) m_listInterface.erase(found);
  m_listInterface.push_front(local);
  // The iterator is reset after the list changed, since erase may have removed the element it
  // pointed to.
  m_itCurrentInterface = m_listInterface.begin();
  PostJoinNext();
}

// The socket is closed and every subscription flag is set to false, keeping the entries. Nothing
// is delivered until the application subscribes again.
void CMulticastMDUserApiImplBase::OnGroupDown() {
  m_nJoinEpoch++;
  m_bChannelReady = false;
  KillTimer(TIMER_MULTICAST_JOIN);
  CloseSocket();
  CLockGuard<CMutex> guard(m_lockFilter);
  for (auto& entry : m_mapInstrumentFilter) entry.second = false;
  for (auto& entry : m_mapExchangeFilter) entry.second = false;
}

void CMulticastMDUserApiImplBase::PostJoinNext() { PostEvent(EVENT_MULTICAST_JOIN_NEXT, m_nJoinEpoch, nullptr); }

// Steps posted before the last announcement or group down carry an older epoch and are dropped.
void CMulticastMDUserApiImplBase::OnJoinNext(unsigned int epoch) {
  if (epoch != m_nJoinEpoch) return;
  if (m_itCurrentInterface == m_listInterface.end()) {
    // Every interface tried: a pause, then from the head again. A socket
    // whose membership was granted stays open meanwhile.
    m_itCurrentInterface = m_listInterface.begin();
    m_bChannelReady = false;
    SetTimer(TIMER_MULTICAST_JOIN, m_nJoinPauseMs);
    return;
  }
  // A socket that could not be made is tried again on the same interface.
  if (JoinOn(m_itCurrentInterface->c_str()) != kRetry) ++m_itCurrentInterface;
}

// When the timer fires with the channel ready, nothing is posted and the membership is kept;
// otherwise the next step is posted under the current epoch.
void CMulticastMDUserApiImplBase::OnTimer(int timerId) {
  if (timerId != TIMER_MULTICAST_JOIN) return;
  KillTimer(TIMER_MULTICAST_JOIN);
  if (!m_bChannelReady) PostJoinNext();
}

bool CMulticastMDUserApiImplBase::JoinGroup(const CQBNMulticastGroupInfoField& group, const char* interfaceAddress) {
  // Skips self-assignment when the caller passes the receiver's own group.
  if (&group != &m_GroupInfo) m_GroupInfo = group;
  return JoinOn(interfaceAddress) == kJoined;
}

// Safe to call with no socket open; -1 marks the socket closed.
void CMulticastMDUserApiImplBase::CloseSocket() {
  if (m_nSocket < 0) return;
  close(m_nSocket);
  m_nSocket = -1;
}

// Each attempt first drops the previous socket, timer and ready state. kJoined arms the wait
// timer. kRetry arms the pause timer. kRefused after a bind or membership failure posts the next
// step at once.
CMulticastMDUserApiImplBase::TJoinResult CMulticastMDUserApiImplBase::JoinOn(const char* interfaceAddress) {
  m_bChannelReady = false;
  KillTimer(TIMER_MULTICAST_JOIN);
  CloseSocket();

  // The group was checked when it was announced; these cannot fail then,
  // but a join never goes on without them.
  in_addr group;
  in_addr source;
  in_addr local;
  if (!ParseAddress(m_GroupInfo.GroupIP, sizeof(m_GroupInfo.GroupIP), &group) ||
      !ParseAddress(m_GroupInfo.SourceIP, sizeof(m_GroupInfo.SourceIP), &source)) {
    return kRefused;
  }

  int fd = m_pfnSocket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    // Short of descriptors or buffers, perhaps for a while: tried again
    // after the pause.
    fprintf(stderr, "socket: %s\n", strerror(errno));
    CLogger::GetInstance()->output(7, "Create Socket Failed\n");
    SetTimer(TIMER_MULTICAST_JOIN, m_nJoinPauseMs);
    return kRetry;
  }
  int on = 1;
  // Failures of both options are only reported; the join goes on with the system's defaults.
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) < 0) perror("setsockopt of SO_REUSEADDR error");
  int wanted = m_nReceiveBufferSize;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &wanted, sizeof(wanted)) < 0) perror("setsockopt of SO_RCVBUF error");
  int effective = 0;
  socklen_t size = sizeof(effective);
  // The cap is logged once per receiver, on the first socket whose buffer came out smaller than
  // asked.
  if (!m_bBufferCapLogged && getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &effective, &size) == 0 && effective < wanted) {
    m_bBufferCapLogged = true;
    CLogger::GetInstance()->output(7, "Multicast receive buffer is %d bytes, the system caps the %d asked for\n",
                                   effective, wanted);
  }
  int rc;
  // Repeated when a signal interrupts the call; any other failure abandons this socket.
  do {
    int nonBlocking = 1;
    rc = m_pfnIoctl(fd, FIONBIO, &nonBlocking);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    fprintf(stderr, "ioctl FIONBIO: %s\n", strerror(errno));
    CLogger::GetInstance()->output(7, "Can not set FIONBIO for socket\n");
    close(fd);
    SetTimer(TIMER_MULTICAST_JOIN, m_nJoinPauseMs);
    return kRetry;
  }

  sockaddr_in bound;
  memset(&bound, 0, sizeof(bound));
  bound.sin_family = AF_INET;
  // Bound to the group address and port, so only datagrams sent to that group and port reach the
  // socket. The port was checked to be 1 to 65535 and fits the cast.
  bound.sin_port = htons(static_cast<uint16_t>(m_GroupInfo.GroupPort));
  bound.sin_addr = group;
  if (bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) < 0) {
    // The address and port are the front's: the next interface may fare
    // no better, but the process goes on.
    fprintf(stderr, "bind: %s\n", strerror(errno));
    CLogger::GetInstance()->output(7, "Bind Local Interface Failed\n");
    close(fd);
    PostJoinNext();
    return kRefused;
  }

  if (UseNetIOLog) CLogger::GetInstance()->output(7, "Current Interface [%s]\n", interfaceAddress);

  ip_mreq membership;
  memset(&membership, 0, sizeof(membership));
  membership.imr_multiaddr = group;
  // An interface text that does not parse lets the system choose the interface.
  if (inet_pton(AF_INET, interfaceAddress, &local) != 1) local.s_addr = htonl(INADDR_ANY);
  membership.imr_interface = local;
  if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) < 0) {
    close(fd);
    PostJoinNext();
    return kRefused;
  }

  // HandleInput accepts only datagrams whose sender matches this address exactly, and the expected
  // sender port is the group's own port.
  memset(&m_SourceAddr, 0, sizeof(m_SourceAddr));
  m_SourceAddr.sin_family = AF_INET;
  m_SourceAddr.sin_port = htons(static_cast<uint16_t>(m_GroupInfo.GroupPort));
  m_SourceAddr.sin_addr = source;
  // The socket is stored only once the membership was granted, so GetIds waits on it from the next
  // select on.
  m_nSocket = fd;
  SetTimer(TIMER_MULTICAST_JOIN, m_nJoinWaitMs);
  return kJoined;
}

void CMulticastMDUserApiImplBase::GetIds(int* readId, int* writeId) {
  // Without a socket there is nothing to wait for.
  *readId = m_nSocket >= 0 ? m_nSocket : 0;
  *writeId = 0;
}

int CMulticastMDUserApiImplBase::HandleInput() {
  if (m_nSocket < 0) return 0;
  sockaddr_in from;
  socklen_t fromLength = sizeof(from);
  memset(&from, 0, sizeof(from));
  // MSG_TRUNC gives the datagram's whole length: one longer than the
  // buffer is cut and never read.
  ssize_t n = recvfrom(m_nSocket, m_RecvBuffer, sizeof(m_RecvBuffer), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                       &fromLength);
  // The socket is non-blocking, so nothing ready, an error or an empty datagram simply returns.
  if (n <= 0) return 0;
  // Datagrams from any other sender, including another port on the source host, are dropped
  // without a log.
  if (fromLength != sizeof(from) || from.sin_family != m_SourceAddr.sin_family ||
      from.sin_port != m_SourceAddr.sin_port || from.sin_addr.s_addr != m_SourceAddr.sin_addr.s_addr) {
    return 0;
  }
  CQuarnQbncUserApiImplBase* api = m_pTcpUserApi;
  if (!m_bChannelReady) {
    // The first datagram only proves that the group delivers.
    m_bChannelReady = true;
    if (api != nullptr) api->NotifyMulticastChannelReady(&m_GroupInfo);
    return 0;
  }
  if (n == kHeartbeatSize) {
    if (UseNetIOLog) CLogger::GetInstance()->output(7, "%s", "Heartbeat Receive[MulticastHeartBeat]\n");
    return 0;
  }
  // The size check follows the readiness step, so a first datagram that was cut still marks the
  // channel ready.
  if (n > static_cast<ssize_t>(sizeof(m_RecvBuffer)) || api == nullptr) return 0;
  m_RecvPackage.SetData(m_RecvBuffer, static_cast<int>(n));
  // Only depth and for-quote records are handled; other types are ignored.
  switch (m_RecvPackage.GetTID()) {
    case UDP_MD_TID_DEPTH_MARKET_DATA:
      HandleDepth(api);
      break;
    case UDP_MD_TID_FOR_QUOTE_RSP:
      HandleForQuote(api);
      break;
    default:
      break;
  }
  return 0;
}

void CMulticastMDUserApiImplBase::HandleDepth(CQuarnQbncUserApiImplBase* api) {
  CQBNDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  unsigned int number = 0;
  if (m_RecvPackage.getMarketData(number, &record) != 0) return;
  // The merge holds the cache lock; the callback runs after it.
  api->MergeTextDepthMarketData(&record);
  if (api->GetSpi() == nullptr || !PassesFilter(record.InstrumentID, record.ExchangeID)) return;
  api->DeliverTextDepthMarketData(&record);
}

void CMulticastMDUserApiImplBase::HandleForQuote(CQuarnQbncUserApiImplBase* api) {
  CQBNForQuoteRspField record;
  memset(&record, 0, sizeof(record));
  if (m_RecvPackage.getForQuoteRsp(&record) != 0) return;
  if (api->GetSpi() == nullptr || !PassesFilter(record.InstrumentID, record.ExchangeID)) return;
  api->DeliverTextForQuoteRsp(&record);
}

// Tried in order: the exchange's own flag, then the exact pair, then the instrument with an empty
// exchange. For instrument A on exchange E, an entry (A, "") set true passes it. An entry set
// false by an unsubscribe fails like a missing one.
bool CMulticastMDUserApiImplBase::PassesFilter(const char* instrumentId, const char* exchangeId) {
  CQuarnQbncSpecificInstrumentField exact = InstrumentKey(instrumentId, sizeof(exact.InstrumentID), exchangeId,
                                                          sizeof(exact.ExchangeID));
  CLockGuard<CMutex> guard(m_lockFilter);
  auto exchange = m_mapExchangeFilter.find(CUFStringType<8>(exact.ExchangeID));
  if (exchange != m_mapExchangeFilter.end() && exchange->second) return true;
  auto instrument = m_mapInstrumentFilter.find(exact);
  if (instrument != m_mapInstrumentFilter.end() && instrument->second) return true;
  // Without this check, a record with no exchange would look up the same empty-exchange key twice.
  if (exact.ExchangeID[0] == '\0') return false;
  // Subscribed without an exchange, as applications usually do.
  exact.ExchangeID[0] = '\0';
  instrument = m_mapInstrumentFilter.find(exact);
  return instrument != m_mapInstrumentFilter.end() && instrument->second;
}

template <typename TRecord>
void CMulticastMDUserApiImplBase::SetInstrumentFlags(TRecord* records, int count, bool flag) {
  // A null array or a count below 1 is ignored. A repeated record only writes the same flag again.
  if (records == nullptr || count < 1) return;
  CLockGuard<CMutex> guard(m_lockFilter);
  for (int i = 0; i < count; i++) {
    // Unsubscribing stores false rather than erasing, so the maps only grow. The key is built from
    // the fixed-size fields, so unterminated texts are cut at the field size.
    m_mapInstrumentFilter[InstrumentKey(records[i].InstrumentID, sizeof(records[i].InstrumentID),
                                        records[i].ExchangeID, sizeof(records[i].ExchangeID))] = flag;
  }
}

// Exchanges follow the same rules as instruments: null or empty input is ignored and false is
// stored on unsubscribe.
void CMulticastMDUserApiImplBase::SetExchangeFlags(CQuarnQbncExchangeField* exchanges, int count, bool flag) {
  if (exchanges == nullptr || count < 1) return;
  CLockGuard<CMutex> guard(m_lockFilter);
  for (int i = 0; i < count; i++) m_mapExchangeFilter[CUFStringType<8>(exchanges[i].ExchangeID)] = flag;
}

// The four calls below change only the local filters; nothing is sent to the front from here.
void CMulticastMDUserApiImplBase::SubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  SetInstrumentFlags(instruments, count, true);
}

void CMulticastMDUserApiImplBase::UnSubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) {
  SetInstrumentFlags(instruments, count, false);
}

void CMulticastMDUserApiImplBase::SubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) {
  SetExchangeFlags(exchanges, count, true);
}

void CMulticastMDUserApiImplBase::UnSubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) {
  SetExchangeFlags(exchanges, count, false);
}

}  // namespace ZVKGlobal
