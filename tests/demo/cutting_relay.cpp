// A relay between a client and a front that loses the client's first
// session at a chosen point: right after it has passed on the front's order
// notice, it closes both connections. Later sessions go through untouched.
// Shows what a program does when its session is lost and the library
// reconnects it.
//   cutting_relay [--seconds N] tcp://HOST:PORT
// It prints "relay listening on tcp://127.0.0.1:PORT" at start, a line when
// it cuts, and "relay stops after N session(s)" when it ends (SIGINT,
// SIGTERM or after N seconds, default 600).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/FrontCodec.h"

namespace {

const uint32_t kTidRtnOrder = 0xF001;

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

int Usage(const char* program) {
  fprintf(stderr, "usage: %s [--seconds N] tcp://HOST:PORT\n", program);
  return 2;
}

// A whole number in [low, high]; -1 when the text is not one.
long Number(const char* text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return -1;
  return value;
}

// tcp://a.b.c.d:port
bool ParseLocation(const std::string& location, sockaddr_in* address) {
  const std::string scheme = "tcp://";
  if (location.compare(0, scheme.size(), scheme) != 0) return false;
  size_t colon = location.rfind(':');
  if (colon == std::string::npos || colon < scheme.size()) return false;
  std::string host = location.substr(scheme.size(), colon - scheme.size());
  long port = Number(location.c_str() + colon + 1, 1, 65535);
  memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<uint16_t>(port));
  return port > 0 && inet_pton(AF_INET, host.c_str(), &address->sin_addr) == 1;
}

// Neither end may hang the relay for ever by not reading.
void Prepare(int fd) {
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  struct timeval limit = {5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, data, length, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

struct TSession {
  int number = 0;
  int client = -1;
  int front = -1;
  // The first session only: the front's stream is passed on frame by frame
  // so that it can end right after the order notice.
  bool watched = false;
  front::CFrameReader frames;
};

void Close(TSession& session) {
  close(session.client);
  close(session.front);
  session.client = session.front = -1;
}

// Passes on the whole frames the front sent; false when the session is to
// end: the order notice has gone out, or the stream is not one of frames.
bool PassWatched(TSession& session, const char* data, size_t length) {
  session.frames.Append(data, length);
  front::TFrame frame;
  while (session.frames.Next(frame)) {
    // The same bytes as it came: header, extension, content.
    std::string bytes = front::Frame(frame.type, frame.content, frame.ext);
    if (!WriteAll(session.client, bytes.data(), bytes.size())) return false;
    if (frame.type != 2) continue;
    front::TPackage package;
    if (!front::ParseDataContent(frame.content, package)) {
      printf("relay closes session %d: a data frame it cannot read\n", session.number);
      return false;
    }
    if (package.tid == kTidRtnOrder) {
      printf("relay cuts session %d after the order notice\n", session.number);
      return false;
    }
  }
  if (session.frames.error) {
    printf("relay closes session %d: a frame header it cannot read\n", session.number);
    return false;
  }
  return true;
}

// Moves what one end has to the other; false when the session is over.
bool Pass(TSession& session, bool fromFront) {
  char buffer[8192];
  ssize_t n = recv(fromFront ? session.front : session.client, buffer, sizeof(buffer), 0);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  size_t length = static_cast<size_t>(n);
  if (fromFront && session.watched) return PassWatched(session, buffer, length);
  return WriteAll(fromFront ? session.client : session.front, buffer, length);
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 600;
  std::string location;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = Number(argv[++i], 1, 86400);
      if (seconds < 0) return Usage(argv[0]);
    } else if (location.empty() && argv[i][0] != '-') {
      location = argv[i];
    } else {
      return Usage(argv[0]);
    }
  }
  sockaddr_in frontAddress;
  if (!ParseLocation(location, &frontAddress)) return Usage(argv[0]);
  signal(SIGINT, Stop);
  signal(SIGTERM, Stop);
  signal(SIGPIPE, SIG_IGN);

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof(address);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    perror("relay: cannot listen");
    return 1;
  }
  printf("relay listening on tcp://127.0.0.1:%d\n", ntohs(address.sin_port));
  fflush(stdout);

  std::vector<TSession> sessions;
  int accepted = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!g_stop && std::chrono::steady_clock::now() < end) {
    std::vector<pollfd> fds = {{listener, POLLIN, 0}};
    for (const TSession& session : sessions) {
      fds.push_back({session.client, POLLIN, 0});
      fds.push_back({session.front, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;

    for (size_t i = 0; i < sessions.size(); i++) {
      bool open = true;
      if (fds[1 + 2 * i].revents != 0) open = Pass(sessions[i], false);
      if (open && fds[2 + 2 * i].revents != 0) open = Pass(sessions[i], true);
      if (!open) Close(sessions[i]);
    }
    // Its lines are read while it runs.
    fflush(stdout);
    std::vector<TSession> open;
    for (TSession& session : sessions) {
      if (session.client >= 0) open.push_back(std::move(session));
    }
    sessions.swap(open);

    if ((fds[0].revents & POLLIN) == 0) continue;
    int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    int frontSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (frontSocket < 0 ||
        connect(frontSocket, reinterpret_cast<sockaddr*>(&frontAddress), sizeof(frontAddress)) != 0) {
      printf("relay cannot reach the front: %s\n", strerror(errno));
      fflush(stdout);
      if (frontSocket >= 0) close(frontSocket);
      close(client);
      continue;
    }
    Prepare(client);
    Prepare(frontSocket);
    TSession session;
    session.number = ++accepted;
    session.client = client;
    session.front = frontSocket;
    session.watched = accepted == 1;
    sessions.push_back(std::move(session));
  }
  for (TSession& session : sessions) Close(session);
  close(listener);
  printf("relay stops after %d session(s)\n", accepted);
  return 0;
}
