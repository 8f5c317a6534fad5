#include "support/SilentResolver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + strerror(errno); }

// Reads the flags of lo and writes them back with IFF_UP added. In a new network namespace lo
// starts down, and Enter calls this before binding to 127.0.0.1.
bool LoopbackUp(std::string* why) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) {
    *why = Failure("socket");
    return false;
  }
  struct ifreq request;
  memset(&request, 0, sizeof(request));
  strcpy(request.ifr_name, "lo");
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  if (up) {
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  }
  if (!up) *why = Failure("loopback up");
  close(fd);
  return up;
}

// Mounts a file holding text over target. The file itself is unlinked at
// once: the mount keeps it, and it goes with the namespace.
bool MountText(const char* target, const std::string& text, std::string* why) {
  char path[] = "/tmp/qbnc-resolver-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    *why = Failure("mkstemp");
    return false;
  }
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  bool mounted = written && mount(path, target, nullptr, MS_BIND, nullptr) == 0;
  // why names the target when the write succeeded but the mount failed.
  if (!mounted) *why = written ? Failure(target) : Failure("write");
  unlink(path);
  return mounted;
}

// The question's name of a query, dotted; empty when it cannot be read.
std::string QueryName(const unsigned char* data, size_t size) {
  std::string name;
  size_t at = 12;
  while (at < size) {
    size_t length = data[at++];
    if (length == 0) return name;
    if (length > 63 || at + length > size) return "";
    if (!name.empty()) name += '.';
    name.append(reinterpret_cast<const char*>(data + at), length);
    at += length;
  }
  return "";
}

}  // namespace

CSilentResolver::CSilentResolver(const std::string& refusedPrefix)
    : m_refusedPrefix(refusedPrefix), m_nSocket(-1), m_nStopFd(-1) {}

// The eventfd write wakes Serve's poll. The thread is joinable only when Enter got to its end, so
// after a failed Enter this just closes what was opened.
CSilentResolver::~CSilentResolver() {
  if (m_server.joinable()) {
    uint64_t one = 1;
    if (write(m_nStopFd, &one, sizeof(one)) != sizeof(one)) perror("eventfd");
    m_server.join();
  }
  if (m_nStopFd >= 0) close(m_nStopFd);
  if (m_nSocket >= 0) close(m_nSocket);
}

bool CSilentResolver::Enter(int timeoutSeconds, std::string* why) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWUTS) != 0) {
    *why = Failure("unshare");
    return false;
  }
  const char host[] = "qbnc-test";
  if (sethostname(host, sizeof(host) - 1) != 0) {
    *why = Failure("sethostname");
    return false;
  }
  // Every mount is made private, so the bind mounts below stay inside this mount namespace and do
  // not show in the parent's.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    *why = Failure("private mounts");
    return false;
  }
  if (!LoopbackUp(why)) return false;
  m_nSocket = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (m_nSocket < 0 || bind(m_nSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
    *why = Failure("name server socket");
    return false;
  }
  m_nStopFd = eventfd(0, EFD_CLOEXEC);
  if (m_nStopFd < 0) {
    *why = Failure("eventfd");
    return false;
  }
  char conf[128];
  snprintf(conf, sizeof(conf), "nameserver 127.0.0.1\noptions timeout:%d attempts:1\n", timeoutSeconds);
  if (!MountText("/etc/resolv.conf", conf, why) || !MountText("/etc/nsswitch.conf", "hosts: files dns\n", why)) {
    return false;
  }
  // Started last: every descriptor Serve polls is valid by now, and a failed Enter leaves no
  // thread to stop.
  m_server = std::thread([this] { Serve(); });
  return true;
}

void CSilentResolver::Serve() {
  for (;;) {
    struct pollfd fds[2] = {{m_nSocket, POLLIN, 0}, {m_nStopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // A stop request ends the loop even when queries are also waiting.
    if (fds[1].revents != 0) return;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      TakeQueries();
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    m_changed.notify_all();
  }
}

void CSilentResolver::TakeQueries() {
  unsigned char query[512];
  for (;;) {
    struct sockaddr_in from;
    socklen_t length = sizeof(from);
    ssize_t n = recvfrom(m_nSocket, query, sizeof(query), MSG_DONTWAIT, reinterpret_cast<struct sockaddr*>(&from),
                         &length);
    // MSG_DONTWAIT makes an empty socket end the drain with an error instead of blocking.
    // Datagrams shorter than a header are dropped without a record.
    if (n < 0) return;
    if (n < 12) continue;
    std::string name = QueryName(query, static_cast<size_t>(n));
    if (!m_refusedPrefix.empty() && name.compare(0, m_refusedPrefix.size(), m_refusedPrefix) == 0) {
      // The query itself, turned into a response with no such name.
      query[2] = static_cast<unsigned char>(0x80 | (query[2] & 0x01));
      query[3] = 0x83;
      sendto(m_nSocket, query, static_cast<size_t>(n), 0, reinterpret_cast<struct sockaddr*>(&from), length);
    }
    // Every query is recorded, refused or not, with an empty name when unreadable. It is stamped
    // with when it was taken, not when it was sent.
    m_queries.push_back(TQuery{name, std::chrono::steady_clock::now()});
  }
}

bool CSilentResolver::WaitForQueries(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> guard(m_lock);
  // Counts only what has been taken so far. It does not drain the socket itself, so it depends on
  // the server thread.
  return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_queries.size() >= count; });
}

std::vector<CSilentResolver::TQuery> CSilentResolver::Queries() {
  std::lock_guard<std::mutex> guard(m_lock);
  // What is queued now came before this call: it is counted, not left to
  // the server's next turn.
  TakeQueries();
  return m_queries;
}
