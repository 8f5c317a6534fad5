/*
 * Runs the client side of a SOCKS4, SOCKS4a or SOCKS5 CONNECT on a socket already connected to the
 * proxy, along with the poll-based readiness check and the exact-length read that the negotiations
 * use. Each negotiation first clears the calling thread's message and error number. It then sends
 * every request through SendRequest and reads every reply through ReceiveReply, and each step
 * waits at most the process-wide time in g_nWaitMs. socket_ready also watches the connect abort
 * descriptor, so a stopped connect ends any wait with -1 and ECANCELED. Callers get a SOCKS_* code
 * back, and the reason stays readable on the same thread through GetProxyInfo and
 * GetProxyErrorCode.
 */
#include "socksnetwork/Socks.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "network/ConnectWait.h"
#include "network/ResolveHost.h"

namespace {

// Size of each thread's message buffer; snprintf cuts longer messages to 499 characters plus the
// terminator.
const int kInfoSize = 500;
// The SOCKS4 request buffer. With kMaxSocks4User this leaves 253 bytes for the user id.
const size_t kSocks4RequestSize = 262;
// What the request holds behind its 8-byte head and before the user id's
// terminating zero.
const size_t kMaxSocks4User = kSocks4RequestSize - 9;
// SOCKS5 sends each text behind a single length byte, so 255 is the most a text can be.
const size_t kMaxSocks5Text = 255;

// Thread-local, so negotiations running on different threads never overwrite each other's message
// or error number.
thread_local char t_socksinfo[kInfoSize];
thread_local int t_syscode = 0;

// Shared by all threads and read with each step's wait; SetSocksWaitTime changes it for later
// waits.
std::atomic<int> g_nWaitMs(DEFAULT_SOCKS_WAIT_MS);

// The text goes through "%s", so a percent sign in it is copied as it is and not read as a format.
void SetInfo(const char* text) { snprintf(t_socksinfo, sizeof(t_socksinfo), "%s", text); }

// Runs at the start of each negotiation, so a message left by an earlier one is not reported for
// this one.
void StartNegotiation() {
  t_socksinfo[0] = '\0';
  t_syscode = 0;
}

// Only a plain writable socket counts; then one send of the whole request.
int SendRequest(int sock, const unsigned char* data, size_t length) {
  // Only an interrupted send or one that would block goes round again, and each round waits the
  // full time for writability once more.
  for (;;) {
    // Only the value 2 counts. A time-out (0), a failure (-1) or a writable socket that also shows
    // an exceptional condition (6) all end the request as failed.
    if (socket_ready(-1, sock, GetSocksWaitTime()) != 2) {
      t_syscode = errno;
      return SOCKS_FAILED;
    }
    // MSG_NOSIGNAL: a proxy that went away is a failed send, not a signal
    // that ends the process.
    ssize_t n = send(sock, data, length, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A partial send is a failure: the rest is never sent.
    if (n != static_cast<ssize_t>(length)) {
      t_syscode = errno;
      return SOCKS_FAILED;
    }
    return SOCKS_GRANTED;
  }
}

// true only when all size bytes arrived; the count of bytes received is dropped.
bool ReceiveReply(int sock, unsigned char* buffer, int size) {
  int got = 0;
  return blockread_all(sock, reinterpret_cast<char*>(buffer), size, &got, GetSocksWaitTime()) == 0;
}

// The volatile pointer keeps the compiler from removing the stores as dead writes.
void Forget(unsigned char* data, size_t length) {
  // The password must not linger in freed stack memory.
  volatile unsigned char* p = data;
  while (length-- > 0) *p++ = 0;
}

// Reads a big-endian 16-bit port, e.g. bytes 0x1F 0x90 give 8080.
int Port(const unsigned char* p) { return (p[0] << 8) | p[1]; }

// The front's address, for a request that names it by address; when it
// does not resolve, the reason goes to standard error and the proxy info.
// SOCKS_GRANTED, SOCKS_NO_HOST, or SOCKS_FAILED when stopped before it.
int FrontAddress(const char* host, struct in_addr* address) {
  // A look-up cannot be cut short: none starts once the connects stop.
  if (ConnectAborted()) {
    t_syscode = ECANCELED;
    return SOCKS_FAILED;
  }
  // errno is cleared so that t_syscode shows only what the look-up set, or 0 if it set nothing.
  errno = 0;
  const char* reason = nullptr;
  if (ResolveHost(host, address, true, &reason)) return SOCKS_GRANTED;
  t_syscode = errno;
  ReportUnresolvedHost(host, reason);
  char text[kInfoSize];
  snprintf(text, sizeof(text), "Can not find host by name: %s", reason);
  SetInfo(text);
  return SOCKS_NO_HOST;
}

}  // namespace

void SetSocksWaitTime(int milliseconds) { g_nWaitMs.store(milliseconds); }

int GetSocksWaitTime() { return g_nWaitMs.load(); }

// Points into the calling thread's buffer; the thread's next negotiation overwrites it.
const char* GetProxyInfo() { return t_socksinfo; }

int GetProxyErrorCode() { return t_syscode; }

// Builds up to three poll entries: the read side, the write side (merged into the read entry when
// both name one socket), and the abort descriptor.
int socket_ready(int readSock, int writeSock, int timeout) {
  // With neither side given there is nothing to wait for; -1 comes back without t_syscode being
  // touched.
  if (readSock < 0 && writeSock < 0) return -1;
  struct pollfd fds[3];
  nfds_t count = 0;
  int readAt = -1;
  int writeAt = -1;
  if (readSock >= 0) {
    readAt = static_cast<int>(count);
    fds[count++] = pollfd{readSock, static_cast<short>(POLLIN | POLLPRI), 0};
  }
  if (writeSock >= 0) {
    // One socket on both sides becomes one entry watching POLLIN, POLLPRI and POLLOUT, and readAt
    // and writeAt both index it.
    if (writeSock == readSock) {
      writeAt = readAt;
      fds[readAt].events |= POLLOUT;
    } else {
      writeAt = static_cast<int>(count);
      fds[count++] = pollfd{writeSock, static_cast<short>(POLLOUT | POLLPRI), 0};
    }
  }
  // Any event at all on the abort descriptor beats socket readiness, even when both arrive in the
  // same poll.
  int abortFd = GetConnectAbortFd();
  int abortAt = -1;
  if (abortFd >= 0) {
    abortAt = static_cast<int>(count);
    fds[count++] = pollfd{abortFd, POLLIN, 0};
  }
  // poll, not select: a socket of 1024 or above fits no descriptor set.
  int64_t deadline = timeout > 0 ? MonotonicMs() + timeout : 0;
  for (;;) {
    // A negative timeout gives poll -1 (no limit); 0 gives one non-blocking look.
    int wait = timeout < 0 ? -1 : 0;
    if (timeout > 0) {
      // The time left is worked out again each round, so retries do not extend the wait: with a
      // 30000 ms timeout and an interruption after 12000 ms, the next poll waits 18000 ms.
      int64_t left = deadline - MonotonicMs();
      if (left <= 0) return 0;
      wait = static_cast<int>(left);
    }
    // revents is cleared so that nothing from the previous round is read as a new event.
    for (nfds_t i = 0; i < count; i++) fds[i].revents = 0;
    int rc = poll(fds, count, wait);
    if (rc < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      t_syscode = errno;
      return -1;
    }
    // The abort is checked before the time-out, so a stop that arrives together with the deadline
    // still reports ECANCELED.
    if (abortAt >= 0 && fds[abortAt].revents != 0) {
      errno = ECANCELED;
      t_syscode = ECANCELED;
      return -1;
    }
    if (rc == 0) return 0;
    int result = 0;
    // What select reports: an error or a hang-up makes a socket readable
    // and writable, out-of-band data is the exceptional condition.
    if (readAt >= 0) {
      short r = fds[readAt].revents;
      if (r & (POLLIN | POLLHUP | POLLERR)) result |= 1;
      if (r & POLLPRI) result |= 4;
    }
    if (writeAt >= 0) {
      short w = fds[writeAt].revents;
      if (w & (POLLOUT | POLLHUP | POLLERR)) result |= 2;
      if (w & POLLPRI) result |= 4;
    }
    if (result != 0) return result;
    // A look (timeout 0) ends after one round; any other timeout polls again until the deadline.
    if (timeout == 0) return 0;
  }
}

int blockread_all(int sock, char* buffer, int size, int* got, long timeout) {
  *got = 0;
  // Clamps the long timeout into poll's int range: 3000000000 becomes 2147483647.
  int wait = timeout > 0x7fffffff ? 0x7fffffff : static_cast<int>(timeout);
  while (*got < size) {
    // Every round gets the full wait, so a slow trickle of bytes can take longer than timeout in
    // total. A time-out or failure returns -1 with *got holding what had come so far.
    if (socket_ready(sock, -1, wait) <= 0) return -1;
    ssize_t n = recv(sock, buffer + *got, static_cast<size_t>(size - *got), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      t_syscode = errno;
      return -1;
    }
    // 0 from recv means the peer closed before size bytes arrived.
    if (n == 0) {
      t_syscode = errno;
      return -1;
    }
    *got += static_cast<int>(n);
  }
  *got = size;
  return 0;
}

// The user and host strings must be NUL-terminated. Returns SOCKS_NO_HOST when a SOCKS4 host does
// not resolve, and SOCKS_FAILED for every other failure.
int socks4_connect(int sock, const char* user, const char* host, int port, bool socks4a) {
  StartNegotiation();
  size_t userLength = strlen(user);
  // A cut user id would ask the proxy for another user: refused before a
  // look-up or a byte to the proxy, as SOCKS 5 refuses its long texts.
  if (userLength > kMaxSocks4User) {
    snprintf(t_socksinfo, sizeof(t_socksinfo), "%s user id is longer than %zu bytes.", socks4a ? "SOCKS4a" : "SOCKS4",
             kMaxSocks4User);
    return SOCKS_FAILED;
  }
  // Layout: version 4, command 1 (CONNECT), port big-endian, IPv4 address, user id, zero byte, and
  // for SOCKS4a the host name and its zero.
  unsigned char request[kSocks4RequestSize];
  request[0] = 4;
  request[1] = 1;
  // Port 443 becomes the bytes 0x01 0xBB.
  request[2] = static_cast<unsigned char>(port >> 8);
  request[3] = static_cast<unsigned char>(port);
  if (socks4a) {
    request[4] = 0;
    request[5] = 0;
    request[6] = 0;
    request[7] = 1;
  } else {
    struct in_addr address;
    // SOCKS4 resolves the host locally; a failed look-up returns before any byte goes to the
    // proxy.
    int found = FrontAddress(host, &address);
    if (found != SOCKS_GRANTED) return found;
    memcpy(request + 4, &address, 4);
  }
  memcpy(request + 8, user, userLength);
  request[8 + userLength] = 0;
  size_t length = 9 + userLength;
  std::string second;
  if (socks4a) {
    size_t hostLength = strlen(host);
    // Host and zero go into the request when they fit. With a 10-byte user id the request is 19
    // bytes long, so a host of up to 242 bytes fits. A longer host goes out in a second send, zero
    // included.
    if (length + hostLength + 1 <= kSocks4RequestSize) {
      memcpy(request + length, host, hostLength + 1);
      length += hostLength + 1;
    } else {
      second.assign(host, hostLength + 1);
    }
  }
  if (SendRequest(sock, request, length) != SOCKS_GRANTED) return SOCKS_FAILED;
  if (!second.empty() &&
      SendRequest(sock, reinterpret_cast<const unsigned char*>(second.data()), second.size()) != SOCKS_GRANTED) {
    return SOCKS_FAILED;
  }

  // Reply: a 0 byte, the result code, the port and the IPv4 address.
  unsigned char reply[8];
  if (!ReceiveReply(sock, reply, sizeof(reply))) return SOCKS_FAILED;
  // Any first byte other than 0 fails the request without a message.
  if (reply[0] != 0) return SOCKS_FAILED;
  int code = reply[1];
  // 90 is granted; 91 to 93 are the rejections the protocol defines.
  if (code == 90) {
    SetInfo(socks4a ? "SOCKS4a request granted.\n" : "SOCKS4 request granted.\n");
    return SOCKS_GRANTED;
  }
  const char* why;
  switch (code) {
    case 91:
      why = "request rejected or failed.";
      break;
    case 92:
      why = "request rejected because SOCKS server cannot connect to identd on the client.";
      break;
    case 93:
      why = "request rejected because the client program and identd report different user-ids.";
      break;
    default:
      why = "Unknown.";
      break;
  }
  snprintf(t_socksinfo, sizeof(t_socksinfo), "Can't complete SOCKS4 connection to %d.%d.%d.%d:%d. (%d), %s", reply[4],
           reply[5], reply[6], reply[7], Port(reply + 2), code, why);
  return SOCKS_FAILED;
}

// With localResolve false the proxy resolves the host by name; with true the host is resolved here
// and sent as an IPv4 address.
int socks5_connect(int sock, const char* user, const char* password, const char* host, int port, bool localResolve) {
  StartNegotiation();
  size_t hostLength = strlen(host);
  // Only the name form sends the host text, so the length limit applies only there.
  if (!localResolve && hostLength > kMaxSocks5Text) return SOCKS_HOST_TOO_LONG;
  size_t userLength = strlen(user);
  size_t passwordLength = strlen(password);
  // Their length bytes could not carry more: a longer text would go out as
  // another user or password.
  if (userLength > kMaxSocks5Text || passwordLength > kMaxSocks5Text) {
    SetInfo("SOCKS5 user name or password is longer than 255 bytes.");
    return SOCKS_FAILED;
  }
  // Without a user name the greeting offers only method 0 (no authentication).
  bool withUser = userLength > 0;

  // Bytes: version 5, method count, method 0 and method 2 (username/password). A count of 1 sends
  // just the first three bytes.
  const unsigned char greeting[4] = {5, static_cast<unsigned char>(withUser ? 2 : 1), 0, 2};
  if (SendRequest(sock, greeting, withUser ? 4 : 3) != SOCKS_GRANTED) return SOCKS_FAILED;
  // This wait comes before the read so that a time-out and an exceptional condition get their own
  // result codes.
  int ready = socket_ready(sock, -1, GetSocksWaitTime());
  if (ready < 0) {
    SetInfo("SOCKS5 nothing to read");
    return SOCKS_FAILED;
  }
  if (ready == 0) {
    SetInfo("SOCKS5 read timeout");
    return SOCKS_GREETING_TIMEOUT;
  }
  if (ready & 4) {
    SetInfo("SOCKS5 read error occured");
    return SOCKS_GREETING_EXCEPTION;
  }
  // Sized for the longest CONNECT reply, the one with a 255-byte domain.
  unsigned char reply[SOCKS_REPLY_SIZE];
  if (!ReceiveReply(sock, reply, 2)) {
    SetInfo("Unable to receive initial SOCKS5 response.");
    return SOCKS_FAILED;
  }
  if (reply[0] != 5) {
    SetInfo("Received invalid version in initial SOCKS5 response.");
    return SOCKS_FAILED;
  }
  switch (reply[1]) {
    case 0:
      break;
    case 2: {
      // A proxy may not pick a method that was not offered: without a user
      // name there is nothing to authenticate with.
      if (!withUser) {
        SetInfo("SOCKS5 server chose the username/password method, which was not offered.");
        return SOCKS_FAILED;
      }
      // 513 bytes: the sub-negotiation version, two length bytes and two texts of at most 255
      // bytes each.
      unsigned char auth[3 + 2 * kMaxSocks5Text];
      size_t length = 0;
      auth[length++] = 1;
      auth[length++] = static_cast<unsigned char>(userLength);
      memcpy(auth + length, user, userLength);
      length += userLength;
      auth[length++] = static_cast<unsigned char>(passwordLength);
      memcpy(auth + length, password, passwordLength);
      length += passwordLength;
      int sent = SendRequest(sock, auth, length);
      // The buffer is wiped whether or not the send succeeded.
      Forget(auth, length);
      if (sent != SOCKS_GRANTED) return SOCKS_FAILED;
      if (!ReceiveReply(sock, reply, 2)) {
        SetInfo("Unable to receive SOCKS5 sub-negotiation response.");
        return SOCKS_FAILED;
      }
      // Only the status byte is checked; 0 means accepted.
      if (reply[1] != 0) {
        snprintf(t_socksinfo, sizeof(t_socksinfo), "User was rejected by the SOCKS5 server (%d %d).", reply[0],
                 reply[1]);
        return SOCKS_FAILED;
      }
      break;
    }
    case 1:
      SetInfo("SOCKS5 GSSAPI per-message authentication is not supported.");
      return SOCKS_FAILED;
    case 255:
      SetInfo(withUser ? "No authentication method was acceptable."
                       : "No authentication method was acceptable. (It is quite likely that the SOCKS5 server wanted "
                         "a username/password, since none was supplied to the server on this connection.)");
      return SOCKS_FAILED;
    default:
      SetInfo("Undocumented SOCKS5 mode attempted to be used by server.");
      return SOCKS_FAILED;
  }

  // 262 bytes: a 4-byte head, a length byte, up to 255 host bytes and the 2-byte port.
  unsigned char request[7 + kMaxSocks5Text];
  size_t length = 0;
  // Version 5, command 1 (CONNECT), then the reserved 0 byte.
  request[length++] = 5;
  request[length++] = 1;
  request[length++] = 0;
  if (localResolve) {
    struct in_addr address;
    int found = FrontAddress(host, &address);
    if (found != SOCKS_GRANTED) return found;
    // Address type 1: the four IPv4 bytes in the order the look-up gave them.
    request[length++] = 1;
    memcpy(request + length, &address, 4);
    length += 4;
  } else {
    // Address type 3: a domain name behind its length byte.
    request[length++] = 3;
    request[length++] = static_cast<unsigned char>(hostLength);
    memcpy(request + length, host, hostLength);
    length += hostLength;
  }
  request[length++] = static_cast<unsigned char>(port >> 8);
  request[length++] = static_cast<unsigned char>(port);
  if (SendRequest(sock, request, length) != SOCKS_GRANTED) return SOCKS_FAILED;

  // The head first, then exactly the rest its address type announces: a
  // byte read too many would be the front's.
  memset(reply, 0, sizeof(reply));
  // Five bytes: version, reply code, reserved byte, address type, and the first address byte or
  // the domain length.
  const int head = 5;
  if (!ReceiveReply(sock, reply, head)) {
    SetInfo("Failed to receive SOCKS5 connect request ack.");
    return SOCKS_FAILED;
  }
  if (reply[0] != 5) {
    SetInfo("SOCKS5 reply has wrong version, version should be 5.");
    return SOCKS_FAILED;
  }
  // IPv4 needs 4 + 4 + 2 = 10 bytes. A domain of length 11 needs 7 + 11 = 18 bytes, and IPv6 needs
  // 4 + 16 + 2 = 22. A failure code is taken to carry 10 bytes. The largest total, 262, is
  // SOCKS_REPLY_SIZE.
  int total = 10;
  if (reply[1] == 0) {
    if (reply[3] == 3) total = 7 + reply[4];
    if (reply[3] == 4) total = 22;
  }
  if (total > head && !ReceiveReply(sock, reply + head, total - head)) {
    SetInfo("Failed to receive SOCKS5 connect request ack.");
    return SOCKS_FAILED;
  }
  if (reply[1] != 0) {
    // Bytes 4 to 7 and 8 to 9 are shown as an IPv4 address and port, as in a 10-byte reply.
    snprintf(t_socksinfo, sizeof(t_socksinfo), "Can't complete SOCKS5 connection to %d.%d.%d.%d:%d. (%d)", reply[4],
             reply[5], reply[6], reply[7], Port(reply + 8), reply[1]);
    return SOCKS_FAILED;
  }
  return SOCKS_GRANTED;
}

// Returns the length it tried to build, so a result of size or more means the text was cut. E.g.
// size 8, dst "abc", src "defghij": "defg" is copied and 10 is returned.
size_t socks_strlcat(char* dst, const char* src, size_t size) {
  size_t used = strnlen(dst, size);
  size_t length = strlen(src);
  // dst has no terminator within size, so nothing is written.
  if (used == size) return size + length;
  size_t room = size - used - 1;
  size_t copied = length < room ? length : room;
  memcpy(dst + used, src, copied);
  dst[used + copied] = '\0';
  return used + length;
}

// Resolves only to whole seconds: tv_usec is always 0.
struct timeval get_tvnow() {
  struct timeval now;
  now.tv_sec = time(nullptr);
  now.tv_usec = 0;
  return now;
}

// Difference in milliseconds; 2 s and 500000 µs apart give 2500.
long get_tvdiff(struct timeval newer, struct timeval older) {
  return static_cast<long>((newer.tv_sec - older.tv_sec) * 1000 + (newer.tv_usec - older.tv_usec) / 1000);
}
