// Shared steps of the TLS transport tests: a handshake through the
// transport chain on a socket the test connected, and bounded reads and
// writes of a channel.
#ifndef QBNC_TESTS_SUPPORT_TLSTESTHELPERS_H
#define QBNC_TESTS_SUPPORT_TLSTESTHELPERS_H

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "network/Channel.h"
#include "network/NetworkFactory.h"
#include "network/ServiceName.h"
#include "sslnetwork/SslClient.h"
#include "support/Loopback.h"

namespace tlstest {

// A non-blocking socket connected to 127.0.0.1:port; -1 on failure.
inline int ConnectTo(int port) { return ConnectLoopback(port, true); }

// The connector the chain gives for the location, and what its handshake
// on fd made. The socket stays the test's when the channel is null.
struct THandshake {
  std::unique_ptr<CClientBase> client;
  std::unique_ptr<CChannel> channel;
  std::string error;
  long verifyResult = 0;
};

inline THandshake Handshake(const std::string& location, int fd) {
  THandshake result;
  CServiceName name(location.c_str());
  result.client.reset(CNetworkFactory::GetInstance()->CreateClient(&name));
  result.channel.reset(result.client->Connect(&name, fd));
  const char* error = result.client->GetErrorText();
  result.error = error != nullptr ? error : "";
  CSslClient* ssl = dynamic_cast<CSslClient*>(result.client.get());
  if (ssl != nullptr) result.verifyResult = ssl->GetVerifyResult();
  return result;
}

inline int RemainingMs(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads until length bytes came, the channel failed or the time ran out.
inline std::string ReadChannel(CChannel* channel, size_t length, int timeout = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  std::string bytes;
  char buffer[8192];
  while (bytes.size() < length) {
    if (!channel->HasPendingInput()) {
      struct pollfd fd = {channel->GetId(), POLLIN, 0};
      if (poll(&fd, 1, RemainingMs(until)) <= 0) break;
    }
    size_t want = std::min(sizeof(buffer), length - bytes.size());
    int n = channel->Read(static_cast<int>(want), buffer);
    if (n < 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

// Writes every byte; false when the channel failed or the time ran out.
inline bool WriteChannel(CChannel* channel, const std::string& bytes, int timeout = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  size_t done = 0;
  while (done < bytes.size()) {
    int n = channel->Write(static_cast<int>(bytes.size() - done), const_cast<char*>(bytes.data()) + done);
    if (n < 0) return false;
    if (n == 0) {
      struct pollfd fd = {channel->GetId(), POLLOUT | POLLIN, 0};
      if (poll(&fd, 1, RemainingMs(until)) <= 0) return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

inline std::string Pattern(size_t length, int seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; i++) bytes[i] = static_cast<char>((seed * 131 + i * 7 + i / 251) & 0xFF);
  return bytes;
}

}  // namespace tlstest

#endif
