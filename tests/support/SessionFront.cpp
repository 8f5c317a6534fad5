#include "support/SessionFront.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// Pieces of a queue one write takes at most.
const int kWritePieces = 64;
// Records kept for tests at most; the oldest half goes beyond that.
const size_t kMaxRecorded = 100000;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

CSessionFront::TLimits CSessionFront::DefaultLimits() {
  TLimits limits;
  limits.queuedPerConnection = 16u << 20;
  limits.queuedTotal = 64u << 20;
  limits.readPause = 1u << 20;
  limits.acceptPauseMs = 100;
  return limits;
}

CSessionFront::CSessionFront(int port, bool record, THandler handler, TClosed closed)
    : CSessionFront(port, record, std::move(handler), std::move(closed), DefaultLimits()) {}

CSessionFront::CSessionFront(int port, bool record, THandler handler, TClosed closed, const TLimits& limits)
    : m_nListen(-1),
      m_nPort(0),
      m_nWake(-1),
      m_bRecord(record),
      m_bStop(false),
      m_handler(std::move(handler)),
      m_closed(std::move(closed)),
      m_limits(limits) {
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
  TConnection* connection = Writable(id);
  if (connection == nullptr) return false;
  Queue(*connection, bytes);
  return Sent(*connection);
}

bool CSessionFront::Send(int id, const TSharedBytes& bytes) {
  std::lock_guard<std::mutex> guard(m_lock);
  TConnection* connection = Writable(id);
  if (connection == nullptr) return false;
  connection->out.Append(bytes);
  m_nQueued += bytes.size;
  return Sent(*connection);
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
void CSessionFront::Queue(TConnection& connection, const std::string& bytes) {
  connection.out.Append(bytes.data(), bytes.size());
  m_nQueued += bytes.size();
}

// Under m_lock.
CSessionFront::TConnection* CSessionFront::Writable(int id) {
  auto found = m_connections.find(id);
  if (found == m_connections.end() || found->second->closing) return nullptr;
  return found->second.get();
}

// Under m_lock.
bool CSessionFront::Sent(TConnection& connection) {
  Flush(connection);
  bool dropped = Bound(connection) || connection.closing;
  // What is left goes out when the socket takes it; a connection dropped
  // goes at the next round.
  if (Waiting(connection) > 0 || dropped) {
    Wake();
    m_changed.notify_all();
  }
  return !connection.closing;
}

// Under m_lock. Writes what the socket takes now and keeps the rest, whole.
void CSessionFront::Flush(TConnection& connection) {
  struct iovec pieces[kWritePieces];
  while (Waiting(connection) > 0) {
    struct msghdr message;
    memset(&message, 0, sizeof(message));
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<size_t>(connection.out.Peek(pieces, kWritePieces));
    ssize_t n = sendmsg(connection.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Discard(connection);
      return;
    }
    connection.out.Consume(static_cast<size_t>(n));
    m_nQueued -= static_cast<size_t>(n);
    connection.lastWrite = NowMs();
  }
}

// Under m_lock.
void CSessionFront::Discard(TConnection& connection) {
  connection.closing = true;
  m_nQueued -= Waiting(connection);
  connection.out.Clear();
}

// Under m_lock, once bytes were queued for the connection.
bool CSessionFront::Bound(TConnection& connection) {
  bool dropped = false;
  if (Waiting(connection) > m_limits.queuedPerConnection) {
    Discard(connection);
    dropped = true;
  }
  // The one that holds the most goes first: a client that reads its data
  // holds little, so it is not dropped for another's backlog.
  while (m_nQueued > m_limits.queuedTotal) {
    TConnection* most = nullptr;
    for (auto& entry : m_connections) {
      TConnection& candidate = *entry.second;
      if (!candidate.closing && (most == nullptr || Waiting(candidate) > Waiting(*most))) most = &candidate;
    }
    if (most == nullptr) break;
    Discard(*most);
    dropped = true;
  }
  return dropped;
}

void CSessionFront::Run() {
  std::vector<struct pollfd> fds;
  std::vector<int> ids;
  std::vector<bool> held;
  while (!m_bStop) {
    fds.clear();
    ids.clear();
    fds.push_back({m_nWake, POLLIN, 0});
    // After accepting failed for want of descriptors the listener stays
    // readable; it is left out until the pause is over or one closes.
    int timeout = 100;
    int64_t now = NowMs();
    bool listening = now >= m_nAcceptAfter;
    if (listening) {
      fds.push_back({m_nListen, POLLIN, 0});
    } else if (m_nAcceptAfter - now < timeout) {
      timeout = static_cast<int>(m_nAcceptAfter - now);
    }
    const size_t first = fds.size();
    // Connections with frames read and not yet taken, free to go on.
    held.clear();
    std::vector<int> closing;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      for (auto& entry : m_connections) {
        if (entry.second->closing) {
          closing.push_back(entry.first);
          continue;
        }
        // A client that does not take its answers is not read meanwhile:
        // it is slowed down as a server slows it, not dropped.
        bool paused = Waiting(*entry.second) >= m_limits.readPause;
        short events = paused ? 0 : POLLIN;
        if (Waiting(*entry.second) > 0) events |= POLLOUT;
        fds.push_back({entry.second->fd, events, 0});
        ids.push_back(entry.first);
        held.push_back(entry.second->held && !paused);
        if (held.back()) timeout = 0;
      }
    }
    for (int id : closing) Drop(id);
    if (!closing.empty()) continue;
    int n = poll(fds.data(), fds.size(), timeout);
    if (n < 0 && errno != EINTR) break;
    if ((fds[0].revents & POLLIN) != 0) {
      uint64_t count;
      if (read(m_nWake, &count, sizeof(count)) < 0) {
        // Nothing to take: another read took it.
      }
    }
    if (listening && (fds[1].revents & POLLIN) != 0) Accept();
    for (size_t i = 0; i < ids.size(); i++) {
      short revents = fds[first + i].revents;
      if (revents == 0 && !held[i]) continue;
      std::shared_ptr<TConnection> connection;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_connections.find(ids[i]);
        if (found == m_connections.end()) continue;
        connection = found->second;
        // A connection that failed shows it to the write, read or not.
        if ((revents & (POLLOUT | POLLHUP | POLLERR)) != 0) {
          Flush(*connection);
          m_changed.notify_all();
        }
      }
      if (((revents & (POLLIN | POLLHUP | POLLERR)) != 0 || held[i]) && !Read(ids[i], *connection)) {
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
    if (fd < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // A connection that failed before it was taken is gone from the
      // backlog: the next may be fine.
      if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO || errno == ENETDOWN ||
          errno == ENOPROTOOPT || errno == EHOSTDOWN || errno == ENONET || errno == EHOSTUNREACH ||
          errno == EOPNOTSUPP || errno == ENETUNREACH) {
        continue;
      }
      // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM), or
      // worse: the connection stays in the backlog and trying again at
      // once would spin, so wait as a server does.
      m_nAcceptAfter = NowMs() + m_limits.acceptPauseMs;
      std::lock_guard<std::mutex> guard(m_lock);
      m_nAcceptFailures++;
      m_changed.notify_all();
      return;
    }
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

// Hands each complete package read to the handler, in order, then reads
// some more of what the socket has now. A few reads a round, so that a
// client that floods the front does not starve the others; none while the
// client leaves its answers waiting, down to the frame, so that what one
// read brings cannot pile up more than a frame's answers beyond the pause.
bool CSessionFront::Read(int id, TConnection& connection) {
  char buffer[16384];
  for (int reads = 0;;) {
    front::TFrame frame;
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(m_lock);
        bool held = Waiting(connection) >= m_limits.readPause;
        if (held && !connection.held) {
          m_nReadPauses++;
          m_changed.notify_all();
        }
        connection.held = held;
      }
      if (connection.held) return true;
      if (!connection.reader.Next(frame)) break;
      if (!Take(id, connection, frame)) return false;
    }
    if (connection.reader.error) return false;
    if (reads++ == 4) return true;
    ssize_t n = recv(connection.fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) return false;
    connection.reader.Append(buffer, static_cast<size_t>(n));
  }
}

bool CSessionFront::Take(int id, TConnection& connection, const front::TFrame& frame) {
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
  return true;
}

void CSessionFront::Heartbeats() {
  int64_t now = NowMs();
  std::lock_guard<std::mutex> guard(m_lock);
  // A heartbeat still queued counts as written: none is added behind it.
  for (auto& entry : m_connections) {
    TConnection& connection = *entry.second;
    if (connection.closing || Waiting(connection) > 0 || now - connection.lastWrite < connection.heartbeatMs) continue;
    Queue(connection, front::Heartbeat());
    Flush(connection);
  }
}

void CSessionFront::Drop(int id) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_connections.find(id);
    if (found == m_connections.end()) return;
    Discard(*found->second);
    close(found->second->fd);
    m_connections.erase(found);
  }
  // A descriptor is free again: accepting need not wait out its pause.
  m_nAcceptAfter = 0;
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

bool CSessionFront::WaitForAcceptFailures(int count, int timeout) {
  return WaitFor([this, count] { return m_nAcceptFailures >= count; }, timeout);
}

bool CSessionFront::WaitForReadPauses(int count, int timeout) {
  return WaitFor([this, count] { return m_nReadPauses >= count; }, timeout);
}

int CSessionFront::Open() {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_connections.size());
}

std::vector<front::TPackage> CSessionFront::Packages() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_packages;
}

size_t CSessionFront::Queued() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nQueued;
}

size_t CSessionFront::Held() {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t held = 0;
  for (auto& entry : m_connections) held += entry.second->out.Chunks() * CSendQueue::CHUNK_SIZE;
  return held;
}

int CSessionFront::AcceptFailures() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nAcceptFailures;
}

int CSessionFront::ReadPauses() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nReadPauses;
}
