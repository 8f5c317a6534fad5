#include "support/SessionFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// A client that reads nothing while this much waits for it is dropped, so
// it cannot grow the front without bound.
const size_t kMaxQueued = 64u << 20;
// Records kept for tests at most; the oldest half goes beyond that.
const size_t kMaxRecorded = 100000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CSessionFront::CSessionFront(int port, bool record, THandler handler, TClosed closed)
    : m_nListen(-1),
      m_nPort(0),
      m_nWake(-1),
      m_bRecord(record),
      m_bStop(false),
      m_handler(std::move(handler)),
      m_closed(std::move(closed)) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof(address);
  if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(fd, 128) != 0 || getsockname(fd, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
    m_strError = strerror(errno);
    if (fd >= 0) close(fd);
    return;
  }
  m_nListen = fd;
  m_nPort = ntohs(address.sin_port);
  m_nWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  m_thread = std::thread([this] { Run(); });
}

CSessionFront::~CSessionFront() {
  m_bStop = true;
  if (m_thread.joinable()) {
    Wake();
    m_thread.join();
  }
  for (auto& entry : m_connections) close(entry.second->fd);
  if (m_nListen >= 0) close(m_nListen);
  if (m_nWake >= 0) close(m_nWake);
}

std::string CSessionFront::Location() const { return "tcp://127.0.0.1:" + std::to_string(m_nPort); }

void CSessionFront::Wake() {
  uint64_t one = 1;
  if (write(m_nWake, &one, sizeof(one)) < 0) {
    // Already signalled: the counter is full, the thread wakes anyway.
  }
}

bool CSessionFront::Send(int id, const std::string& bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  auto found = m_connections.find(id);
  if (found == m_connections.end() || found->second->closing) return false;
  TConnection& connection = *found->second;
  connection.out += bytes;
  Flush(connection);
  // What is left goes out when the socket takes it.
  if (!connection.out.empty()) Wake();
  return true;
}

bool CSessionFront::SendPackage(int id, const front::TPackage& package) {
  return Send(id, front::DataFrame(package));
}

void CSessionFront::CloseAll() {
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& entry : m_connections) entry.second->closing = true;
  Wake();
}

// Under m_lock.
void CSessionFront::Flush(TConnection& connection) {
  while (!connection.out.empty()) {
    ssize_t n = send(connection.fd, connection.out.data(), connection.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      connection.closing = true;
      connection.out.clear();
      return;
    }
    connection.out.erase(0, static_cast<size_t>(n));
    connection.lastWrite = NowMs();
  }
  if (connection.out.size() > kMaxQueued) connection.closing = true;
}

void CSessionFront::Run() {
  std::vector<struct pollfd> fds;
  std::vector<int> ids;
  while (!m_bStop) {
    fds.clear();
    ids.clear();
    fds.push_back({m_nWake, POLLIN, 0});
    fds.push_back({m_nListen, POLLIN, 0});
    std::vector<int> closing;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto& entry : m_connections) {
        if (entry.second->closing) {
          closing.push_back(entry.first);
          continue;
        }
        short events = POLLIN;
        if (!entry.second->out.empty()) events |= POLLOUT;
        fds.push_back({entry.second->fd, events, 0});
        ids.push_back(entry.first);
      }
    }
    for (int id : closing) Drop(id);
    if (!closing.empty()) continue;
    int n = poll(fds.data(), fds.size(), 100);
    if (n < 0 && errno != EINTR) break;
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t count;
      if (read(m_nWake, &count, sizeof(count)) < 0) {
        // Nothing to take: another read took it.
      }
    }
    if ((fds[1].revents & POLLIN) != 0) Accept();
    for (size_t i = 0; i < ids.size(); i++) {
      short revents = fds[i + 2].revents;
      if (revents == 0) continue;
      std::shared_ptr<TConnection> connection;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_connections.find(ids[i]);
        if (found == m_connections.end()) continue;
        connection = found->second;
        if ((revents & POLLOUT) != 0) Flush(*connection);
      }
      if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !Read(ids[i], *connection)) {
        std::lock_guard<std::mutex> guard(m_lock);
        connection->closing = true;
      }
    }
    Heartbeats();
  }
}

void CSessionFront::Accept() {
  for (;;) {
    int fd = accept4(m_nListen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::shared_ptr<TConnection> connection = std::make_shared<TConnection>();
    connection->fd = fd;
    connection->lastWrite = NowMs();
    std::lock_guard<std::mutex> guard(m_lock);
    m_connections[m_nNextId++] = connection;
    m_nAccepted++;
    m_changed.notify_all();
  }
}

// Reads some of what the socket has now and hands each complete package to
// the handler, in order. A few reads a round, so that a client that floods
// the front does not starve the others.
bool CSessionFront::Read(int id, TConnection& connection) {
  char buffer[16384];
  for (int reads = 0; reads < 4; reads++) {
    ssize_t n = recv(connection.fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    connection.reader.Append(buffer, static_cast<size_t>(n));
    front::TFrame frame;
    while (connection.reader.Next(frame)) {
      front::TPackage package;
      bool isPackage = frame.type == 2;
      if (isPackage && !front::ParseDataContent(frame.content, package)) return false;
      if (frame.type == 0) {
        // The client's heartbeat interval for the front: tag 7, four bytes.
        for (size_t at = 0; at + 2 <= frame.ext.size();) {
          size_t size = static_cast<uint8_t>(frame.ext[at + 1]);
          if (at + 2 + size > frame.ext.size()) break;
          if (frame.ext[at] == 7 && size == 4) {
            uint32_t seconds = front::Get32(frame.ext, at + 2);
            if (seconds >= 1 && seconds <= 60) connection.heartbeatMs = static_cast<int64_t>(seconds) * 1000;
          }
          at += 2 + size;
        }
      }
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nFrames++;
        if (m_bRecord && isPackage) {
          if (m_packages.size() >= kMaxRecorded) m_packages.erase(m_packages.begin(), m_packages.begin() + kMaxRecorded / 2);
          m_packages.push_back(package);
        }
        m_changed.notify_all();
      }
      if (isPackage && m_handler) m_handler(id, package);
    }
    if (connection.reader.error) return false;
  }
  return true;
}

void CSessionFront::Heartbeats() {
  int64_t now = NowMs();
  std::lock_guard<std::mutex> guard(m_lock);
  // A heartbeat still queued counts as written: none is added behind it.
  for (auto& entry : m_connections) {
    TConnection& connection = *entry.second;
    if (connection.closing || !connection.out.empty() || now - connection.lastWrite < connection.heartbeatMs) continue;
    connection.out = front::Heartbeat();
    Flush(connection);
  }
}

void CSessionFront::Drop(int id) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_connections.find(id);
    if (found == m_connections.end()) return;
    close(found->second->fd);
    m_connections.erase(found);
  }
  if (m_closed) m_closed(id);
}

bool CSessionFront::WaitFor(const std::function<bool()>& done, int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), done);
}

bool CSessionFront::WaitForAccepted(int count, int timeout) {
  return WaitFor([this, count] { return m_nAccepted >= count; }, timeout);
}

bool CSessionFront::WaitForFrames(size_t count, int timeout) {
  return WaitFor([this, count] { return m_nFrames >= count; }, timeout);
}

int CSessionFront::Open() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_connections.size());
}

std::vector<front::TPackage> CSessionFront::Packages() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_packages;
}
