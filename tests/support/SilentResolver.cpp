#include "support/SilentResolver.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

std::string Failure(const char* what) { return std::string(what) + ": " + strerror(errno); }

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

CSilentResolver::CSilentResolver() : m_nSocket(-1) {}

CSilentResolver::~CSilentResolver() {
  if (m_nSocket >= 0) close(m_nSocket);
}

bool CSilentResolver::Enter(int timeoutSeconds, std::string* why) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    *why = Failure("unshare");
    return false;
  }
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
  char conf[128];
  snprintf(conf, sizeof(conf), "nameserver 127.0.0.1\noptions timeout:%d attempts:1\n", timeoutSeconds);
  return MountText("/etc/resolv.conf", conf, why) && MountText("/etc/nsswitch.conf", "hosts: files dns\n", why);
}

void CSilentResolver::Drain() {
  unsigned char query[512];
  for (;;) {
    ssize_t n = recv(m_nSocket, query, sizeof(query), MSG_DONTWAIT);
    if (n < 0) return;
    m_names.push_back(QueryName(query, static_cast<size_t>(n)));
  }
}

bool CSilentResolver::WaitForQueries(size_t count, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    Drain();
    if (m_names.size() >= count) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    struct pollfd wait = {m_nSocket, POLLIN, 0};
    poll(&wait, 1, static_cast<int>(left.count()));
  }
}

std::vector<std::string> CSilentResolver::Names() {
  Drain();
  return m_names;
}
