// A relay between a client and a front that loses the client's first
// session at a chosen point by closing both connections; later sessions go
// through untouched. Shows what a program does when its session is lost
// and the library reconnects it.
//   cutting_relay [--seconds N] [--cut POINT] tcp://HOST:PORT
// POINT is where the first session ends:
//   before-login           the client's login arrives (not passed on)
//   after-login-response   the front's login response has been passed on
//   before-order           the client's order insert arrives (not passed on)
//   after-order            the client's order insert has been passed on
//   after-order-response   the front's order response has been passed on
//   after-order-notice     the front's order notice has been passed on (default)
// It prints "relay listening on tcp://127.0.0.1:PORT" at start, one line
// naming the point when it cuts, and "relay stops after N session(s)" when
// it ends (SIGINT, SIGTERM or after N seconds, default 600).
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

// Where the first session ends: the package that marks the point, the
// direction it travels, and whether it is passed on before the cut.
struct TCutPoint {
  const char* name;
  bool fromFront;
  uint32_t tid;
  bool passedOn;
  const char* line;
};

const TCutPoint kCutPoints[] = {
    {"before-login", false, 0x3000, false, "at the login, before the front has it"},
    {"after-login-response", true, 0x3001, true, "after the login response"},
    {"before-order", false, 0x4000, false, "at the order, before the front has it"},
    {"after-order", false, 0x4000, true, "after the order reached the front"},
    {"after-order-response", true, 0x4001, true, "after the order response"},
    {"after-order-notice", true, 0xF001, true, "after the order notice"},
};

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

int Usage(const char* program) {
  fprintf(stderr, "usage: %s [--seconds N] [--cut POINT] tcp://HOST:PORT\nPOINT:", program);
  for (const TCutPoint& point : kCutPoints) fprintf(stderr, " %s", point.name);
  fprintf(stderr, "\n");
  return 2;
}

// The point of that name; null when there is none.
const TCutPoint* FindCut(const char* name) {
  for (const TCutPoint& point : kCutPoints) {
    if (strcmp(point.name, name) == 0) return &point;
  }
  return nullptr;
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
  // The first session only: both streams are passed on frame by frame, so
  // that it can end at the cut point.
  const TCutPoint* cut = nullptr;
  front::CFrameReader fromClient;
  front::CFrameReader fromFront;
};

void Close(TSession& session) {
  close(session.client);
  close(session.front);
  session.client = session.front = -1;
}

// Passes on the whole frames one end sent; false when the session is to
// end: at the cut point, or when the stream is not one of frames.
bool PassWatched(TSession& session, bool fromFront, const char* data, size_t length) {
  front::CFrameReader& frames = fromFront ? session.fromFront : session.fromClient;
  int to = fromFront ? session.client : session.front;
  frames.Append(data, length);
  front::TFrame frame;
  while (frames.Next(frame)) {
    front::TPackage package;
    if (frame.type == 2 && !front::ParseDataContent(frame.content, package)) {
      printf("relay closes session %d: a data frame it cannot read\n", session.number);
      return false;
    }
    bool cut = frame.type == 2 && fromFront == session.cut->fromFront && package.tid == session.cut->tid;
    if (!cut || session.cut->passedOn) {
      // The same bytes as it came: header, extension, content.
      std::string bytes = front::Frame(frame.type, frame.content, frame.ext);
      if (!WriteAll(to, bytes.data(), bytes.size())) return false;
    }
    if (cut) {
      printf("relay cuts session %d %s\n", session.number, session.cut->line);
      return false;
    }
  }
  if (frames.error) {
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
  if (session.cut != nullptr) return PassWatched(session, fromFront, buffer, length);
  return WriteAll(fromFront ? session.client : session.front, buffer, length);
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 600;
  const TCutPoint* cut = FindCut("after-order-notice");
  std::string location;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = Number(argv[++i], 1, 86400);
      if (seconds < 0) return Usage(argv[0]);
    } else if (strcmp(argv[i], "--cut") == 0 && i + 1 < argc) {
      cut = FindCut(argv[++i]);
      if (cut == nullptr) return Usage(argv[0]);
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
    if (accepted == 1) session.cut = cut;
    sessions.push_back(std::move(session));
  }
  for (TSession& session : sessions) Close(session);
  close(listener);
  printf("relay stops after %d session(s)\n", accepted);
  return 0;
}
