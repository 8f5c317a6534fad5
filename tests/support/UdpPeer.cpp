/*
 * Runs a UDP socket bound on loopback with a thread that polls it in 20 ms slices, records each
 * datagram with its source port under m_lock, and then calls the handler outside the lock. Tests
 * read the record as copies or counts, wait on m_changed, and send either from the bound socket or
 * from m_nForeign, a second socket whose source port differs. The destructor sets m_bStop, which
 * the short poll timeout lets the thread notice before it is joined and both sockets close.
 */
#include "support/UdpPeer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/Loopback.h"

namespace {

// True only when the whole datagram went out in one sendto.
bool SendFrom(int fd, int port, const std::string& bytes) {
  sockaddr_in to = LoopbackAddress(port);
  return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)) ==
         static_cast<ssize_t>(bytes.size());
}

}  // namespace

CUdpPeer::CUdpPeer(int port) : m_nSocket(-1), m_nForeign(-1), m_nPort(0), m_bStop(false), m_nLastSource(0) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address = LoopbackAddress(port);
  // With port 0 the kernel picks the port and getsockname reads it back. On a failed bind
  // m_nSocket stays -1, no thread starts and IsBound reports false.
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_nSocket = fd;
    m_nPort = ntohs(address.sin_port);
  } else if (fd >= 0) {
    close(fd);
  }
  // The foreign socket is never bound, so the kernel gives it its own port at its first sendto.
  m_nForeign = socket(AF_INET, SOCK_DGRAM, 0);
  if (m_nSocket >= 0) m_thread = std::thread([this] { Run(); });
}

CUdpPeer::~CUdpPeer() {
  m_bStop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_nSocket >= 0) close(m_nSocket);
  if (m_nForeign >= 0) close(m_nForeign);
}

std::string CUdpPeer::Location() const { return "udpp://127.0.0.1:" + std::to_string(m_nPort); }

void CUdpPeer::Run() {
  // 65536 bytes holds any UDP datagram in full, so none is cut short.
  std::vector<char> buffer(65536);
  while (!m_bStop) {
    pollfd wait{m_nSocket, POLLIN, 0};
    if (poll(&wait, 1, 20) <= 0) continue;
    sockaddr_in source;
    socklen_t length = sizeof(source);
    ssize_t n = recvfrom(m_nSocket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&source), &length);
    if (n < 0) continue;
    TDatagram datagram{std::string(buffer.data(), static_cast<size_t>(n)), ntohs(source.sin_port)};
    THandler handler;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_datagrams.push_back(datagram);
      m_nLastSource = datagram.sourcePort;
      handler = m_handler;
      m_changed.notify_all();
    }
    if (handler) handler(*this, datagram);
  }
}

void CUdpPeer::SetHandler(THandler handler) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_handler = handler;
}

bool CUdpPeer::Reply(const std::string& bytes) {
  int port = LastSourcePort();
  // Port 0 means nothing has been received yet.
  return port != 0 && SendFrom(m_nSocket, port, bytes);
}

bool CUdpPeer::SendTo(int port, const std::string& bytes) { return SendFrom(m_nSocket, port, bytes); }

bool CUdpPeer::SendFromForeign(const std::string& bytes) {
  int port = LastSourcePort();
  return port != 0 && SendFrom(m_nForeign, port, bytes);
}

bool CUdpPeer::WaitForDatagrams(size_t count, int timeout) {
  return WaitUntil([&] { return Datagrams().size() >= count; }, timeout);
}

// done is always evaluated with m_lock released, so it may call the locking accessors; the 20 ms
// slices also catch conditions that no notification signals, and done is checked once more at the
// deadline.
bool CUdpPeer::WaitUntil(const std::function<bool()>& done, int timeout) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return done();
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait_for(guard, std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<CUdpPeer::TDatagram> CUdpPeer::Datagrams() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_datagrams;
}

size_t CUdpPeer::Count(const std::string& bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t count = 0;
  for (const auto& d : m_datagrams) count += d.bytes == bytes ? 1 : 0;
  return count;
}

size_t CUdpPeer::CountFrom(int sourcePort, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t count = 0;
  for (const auto& d : m_datagrams) count += d.bytes == bytes && d.sourcePort == sourcePort ? 1 : 0;
  return count;
}

int CUdpPeer::LastSourcePort() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nLastSource;
}

// The last source port survives, so Reply still reaches the previous sender after a clear.
void CUdpPeer::ClearRecord() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_datagrams.clear();
}
