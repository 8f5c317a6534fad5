// A multicast source on loopback for the multicast receiver's tests and
// benchmark: a socket bound to 127.0.0.1 and the group's port, sending to
// the group through the loopback interface, and a foreign socket on
// another port of the same address. Also builders of the market-data text
// records that the UDP and multicast tests send.
#ifndef QBNC_TESTS_SUPPORT_MULTICASTSENDER_H
#define QBNC_TESTS_SUPPORT_MULTICASTSENDER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "qbndata/QbnData.h"
#include "udpmdprotocol/UdpMDPackage.h"

class CMulticastSender {
 public:
  explicit CMulticastSender(const char* group = "239.255.18.1") : m_group(group) {
    m_nSocket = Open(0);
    m_nForeign = Open(0);
    sockaddr_in bound;
    socklen_t length = sizeof(bound);
    if (m_nSocket >= 0 && getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
      m_nPort = ntohs(bound.sin_port);
    }
  }
  ~CMulticastSender() {
    if (m_nSocket >= 0) close(m_nSocket);
    if (m_nForeign >= 0) close(m_nForeign);
  }
  CMulticastSender(const CMulticastSender&) = delete;
  CMulticastSender& operator=(const CMulticastSender&) = delete;

  bool IsReady() const { return m_nSocket >= 0 && m_nForeign >= 0 && m_nPort > 0; }
  int GetPort() const { return m_nPort; }
  // The group as the front announces it.
  CQBNMulticastGroupInfoField Group() const {
    CQBNMulticastGroupInfoField info;
    memset(&info, 0, sizeof(info));
    strncpy(info.GroupIP, m_group.c_str(), sizeof(info.GroupIP) - 1);
    info.GroupPort = m_nPort;
    strcpy(info.SourceIP, "127.0.0.1");
    return info;
  }
  bool Send(const std::string& bytes) { return SendOn(m_nSocket, bytes); }
  bool SendFromForeign(const std::string& bytes) { return SendOn(m_nForeign, bytes); }

 private:
  int Open(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return -1;
    sockaddr_in local;
    memset(&local, 0, sizeof(local));
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in_addr through;
    through.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &through, sizeof(through)) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  bool SendOn(int fd, const std::string& bytes) {
    sockaddr_in to;
    memset(&to, 0, sizeof(to));
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(m_nPort));
    inet_pton(AF_INET, m_group.c_str(), &to.sin_addr);
    return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
           static_cast<ssize_t>(bytes.size());
  }

  std::string m_group;
  int m_nSocket = -1;
  int m_nForeign = -1;
  int m_nPort = 0;
};

namespace mdtext {

// A depth record as its text record; empty when it does not fit.
inline std::string RecordText(CQBNDepthMarketDataField record) {
  CUdpMDPackage package;
  package.ConstructAllocate(UDP_MD_PACKAGE_SIZE, 0);
  int length = package.makeMarketData(1, &record);
  return length > 0 ? std::string(package.Address(), static_cast<size_t>(length)) : std::string();
}

inline std::string DepthText(const char* instrument, const char* exchange, double lastPrice = 5210) {
  CQBNDepthMarketDataField r;
  memset(&r, 0, sizeof(r));
  strncpy(r.InstrumentID, instrument, sizeof(r.InstrumentID) - 1);
  strncpy(r.ExchangeID, exchange, sizeof(r.ExchangeID) - 1);
  r.LastPrice = lastPrice;
  r.PreSettlementPrice = 5200;
  r.Volume = 9;
  r.BidPrice1 = 5209;
  r.BidVolume1 = 2;
  strcpy(r.UpdateTime, "09:30:01");
  strcpy(r.ActionDay, "20200102");
  return RecordText(r);
}

inline std::string ForQuoteText(const char* instrument, const char* exchange, const char* quoteId) {
  return std::string("#20200102^") + instrument + "^" + quoteId + "^09:30:01^20200102^" + exchange + "^~";
}

}  // namespace mdtext

#endif
