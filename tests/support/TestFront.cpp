/*
 * Plays the server side of a QBNC connection on a loopback port for tests. A thread in Run accepts
 * connections, keeping only the newest. It reads from that connection either by parsing frames
 * into a record (ReadConnection) or, once a lean answerer is set, by handing data frames to that
 * answerer in ServeLean. The records and the connection descriptor are guarded by m_lock and
 * announced through m_changed, which the WaitFor methods block on. m_writeLock keeps Send, Close
 * and CloseConnection from interleaving on the descriptor.
 */
#include "support/TestFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/Loopback.h"
#include "support/Deadline.h"

CTestFront::CTestFront()
    : m_nListen(-1), m_nPort(0), m_bStop(false), m_nConnection(-1), m_nAccepted(0), m_bPeerClosed(false), m_bError(false) {
  m_nListen = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address leaves the port at 0, so the system chooses one; getsockname then reads it back
  // for Location and ConnectClient.
  bind(m_nListen, reinterpret_cast<struct sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(m_nListen, reinterpret_cast<struct sockaddr*>(&address), &length);
  m_nPort = ntohs(address.sin_port);
  listen(m_nListen, 16);
  m_thread = std::thread([this] { Run(); });
}

CTestFront::~CTestFront() {
  m_bStop = true;
  {
    // A lean front blocks in its read: the shutdown ends it.
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_nConnection >= 0) shutdown(m_nConnection, SHUT_RDWR);
  }
  // Joined before the descriptor is closed, so Run never polls or reads a closed descriptor.
  m_thread.join();
  CloseConnection();
  close(m_nListen);
}

std::string CTestFront::Location() const { return "tcp://127.0.0.1:" + std::to_string(m_nPort); }

int CTestFront::ConnectClient() {
  int accepted;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The accepted count is read before connecting. The wait below then ends only once the front
    // thread has accepted this very connection and made it the one Send writes to.
    accepted = m_nAccepted;
  }
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(m_nPort));
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 ||
      !WaitFor([this, accepted] { return m_nAccepted > accepted; }, kWaitMs)) {
    close(fd);
    return -1;
  }
  return fd;
}

void CTestFront::SetPackageHandler(THandler handler) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_handler = std::move(handler);
}

void CTestFront::SetLeanAnswerer(TAnswerer answer) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_answerer = std::move(answer);
}

bool CTestFront::Send(const std::string& bytes) {
  // Held across the write, so Close or CloseConnection cannot shut down or close the descriptor
  // partway through it.
  std::lock_guard<std::mutex> writing(m_writeLock);
  int fd;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    fd = m_nConnection;
  }
  if (fd < 0) return false;
  return WriteAll(fd, bytes.data(), bytes.size());
}

bool CTestFront::SendPackage(const front::TPackage& package, bool zeroRun) {
  return Send(front::DataFrame(package, zeroRun));
}

void CTestFront::Close() {
  std::lock_guard<std::mutex> writing(m_writeLock);
  std::lock_guard<std::mutex> guard(m_lock);
  // Shutdown without close: the reading side then sees end of stream and runs CloseConnection
  // itself.
  if (m_nConnection >= 0) shutdown(m_nConnection, SHUT_RDWR);
}

void CTestFront::CloseConnection() {
  std::lock_guard<std::mutex> writing(m_writeLock);
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_nConnection >= 0) close(m_nConnection);
  m_nConnection = -1;
  m_bPeerClosed = true;
  m_changed.notify_all();
}

void CTestFront::Run() {
  while (!m_bStop) {
    int connection;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      connection = m_nConnection;
    }
    struct pollfd fds[2] = {{m_nListen, POLLIN, 0}, {connection, POLLIN, 0}};
    // The 5 ms time-out bounds how long a set m_bStop goes unnoticed.
    int n = poll(fds, connection >= 0 ? 2 : 1, 5);
    if (n <= 0) continue;
    if ((fds[0].revents & POLLIN) != 0) Accept();
    if (connection >= 0 && fds[1].revents != 0) {
      TAnswerer answer;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        answer = m_answerer;
      }
      if (answer) {
        // ServeLean keeps the thread until the connection ends, so no new connection is accepted
        // meanwhile.
        ServeLean(connection, answer);
      } else {
        ReadConnection();
      }
    }
  }
}

void CTestFront::ServeLean(int fd, const TAnswerer& answer) {
  std::vector<char> buffer(1 << 16);
  std::string reply;
  size_t have = 0;
  while (!m_bStop) {
    ssize_t n = recv(fd, buffer.data() + have, buffer.size() - have, 0);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
    size_t at = 0;
    // Whole frames: type, extension length, content length (16 bits).
    while (have - at >= 4) {
      const unsigned char* frame = reinterpret_cast<const unsigned char*>(buffer.data() + at);
      size_t ext = frame[1];
      size_t content = static_cast<size_t>(frame[2]) << 8 | frame[3];
      // A malformed header marks an error and drops everything buffered.
      if (content > 4096 || ext == 1 || ext > 127) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bError = true;
        have = at = 0;
        break;
      }
      // Example: header 02 00 00 05 gives ext 0 and content 5, so the frame needs 9 bytes; with
      // fewer buffered, the loop waits for the next receive.
      if (have - at < 4 + ext + content) break;
      // A data frame: compression header (active id 1, method), package.
      const char* data = buffer.data() + at + 4 + ext;
      if (frame[0] == 2 && content >= 2 && data[0] == 1) {
        reply.clear();
        // Method 3 content is expanded with UnZeroRun before the answerer sees it; any other
        // method is passed on as it is. A non-empty reply is written back at once.
        if (data[1] == 3) {
          std::string plain = front::UnZeroRun(std::string(data + 2, content - 2));
          answer(plain.data(), plain.size(), reply);
        } else {
          answer(data + 2, content - 2, reply);
        }
        if (!reply.empty()) {
          std::lock_guard<std::mutex> writing(m_writeLock);
          if (!WriteAll(fd, reply.data(), reply.size())) break;
        }
      }
      at += 4 + ext + content;
    }
    // Moves an incomplete trailing frame to the front of the buffer for the next receive.
    if (at > 0) memmove(buffer.data(), buffer.data() + at, have - at);
    have -= at;
  }
  // Reached on end of stream, a receive error, a stop or a failed reply write.
  CloseConnection();
}

void CTestFront::Accept() {
  int fd = accept(m_nListen, nullptr, nullptr);
  if (fd < 0) return;
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  // A client that stops reading must not hang a test for ever.
  struct timeval limit = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
  // Closing any previous connection first keeps at most one. It also marks the old peer closed,
  // which is reset below for the new one.
  CloseConnection();
  std::lock_guard<std::mutex> guard(m_lock);
  m_nConnection = fd;
  m_nAccepted++;
  m_bPeerClosed = false;
  // A fresh reader, so no partial frame of the old connection carries into the new one.
  m_reader = front::CFrameReader();
  m_changed.notify_all();
}

void CTestFront::ReadConnection() {
  char buffer[8192];
  int fd;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    fd = m_nConnection;
  }
  ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
  // End of stream or an error closes the connection and marks it closed for WaitForClose.
  if (n <= 0) {
    CloseConnection();
    return;
  }
  std::vector<front::TPackage> fresh;
  THandler handler;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_received.append(buffer, static_cast<size_t>(n));
    m_reader.Append(buffer, static_cast<size_t>(n));
    front::TFrame frame;
    while (m_reader.Next(frame)) {
      m_frames.push_back(frame);
      if (frame.type != 2) continue;
      front::TPackage package;
      if (front::ParseDataContent(frame.content, package)) {
        m_packages.push_back(package);
        fresh.push_back(package);
      } else {
        m_bError = true;
      }
    }
    if (m_reader.error) m_bError = true;
    handler = m_handler;
    m_changed.notify_all();
  }
  // Handlers run after m_lock is released, so a handler may call Send or SendPackage, which take
  // m_lock.
  if (handler) {
    for (const front::TPackage& package : fresh) handler(*this, package);
  }
}

bool CTestFront::WaitFor(const std::function<bool()>& done, int timeout) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), done);
}

bool CTestFront::WaitForFrames(size_t count, int timeout) {
  return WaitFor([this, count] { return m_frames.size() >= count; }, timeout);
}

bool CTestFront::WaitForPackages(size_t count, int timeout) {
  return WaitFor([this, count] { return m_packages.size() >= count; }, timeout);
}

bool CTestFront::WaitForAccepted(int count, int timeout) {
  return WaitFor([this, count] { return m_nAccepted >= count; }, timeout);
}

int CTestFront::Accepted() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_nAccepted;
}

bool CTestFront::WaitForClose(int timeout) {
  return WaitFor([this] { return m_bPeerClosed; }, timeout);
}

std::vector<front::TFrame> CTestFront::Frames() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_frames;
}

std::vector<front::TPackage> CTestFront::Packages() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_packages;
}

std::string CTestFront::Received() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_received;
}

bool CTestFront::SawError() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_bError;
}

// Clears the records but not the error flag or the accepted count.
void CTestFront::ClearRecord() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_frames.clear();
  m_packages.clear();
  m_received.clear();
}
