/*
 * Connects a TCP socket to the SOCKS proxy, or straight to the server when the location names no
 * proxy type. It then runs the SOCKS4, SOCKS4a or SOCKS5 negotiation that the proxy type picks,
 * and passes the socket to CreateChannel. Every failure leaves a message in the error text. A
 * failed negotiation also reports the SOCKS result code, the thread's error number and the proxy's
 * message.
 */
#include "socksnetwork/SocksClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "network/ConnectWait.h"
#include "network/ResolveHost.h"
#include "network/SocketMode.h"
#include "network/ServiceName.h"
#include "socksnetwork/Socks.h"
#include "utility/Error.h"

namespace {
// Limit for the TCP connect to the proxy, measured from the failed connect call.
const int kConnectTimeoutMs = 5000;
}

CSocksClient::CSocksClient() {}

CSocksClient::~CSocksClient() {}

bool CSocksClient::Negotiate(CServiceName* name, int fd) {
  ClearErrorText();
  // The request carries 16 bits: another port would be asked for.
  if (!IsValidPort(name->GetServerPort())) {
    SetErrorText("Invalid port");
    return false;
  }
  // Types are matched exactly. Any other type, the empty one included, sends nothing and Negotiate
  // returns true.
  const char* type = name->GetProxyType();
  int result = 0;
  if (strcmp(type, "socks4") == 0) {
    result = socks4_connect(fd, name->GetUserName(), name->GetServerHost(), name->GetServerPort(), false);
  } else if (strcmp(type, "socks4a") == 0) {
    result = socks4_connect(fd, name->GetUserName(), name->GetServerHost(), name->GetServerPort(), true);
  } else if (strcmp(type, "socks5") == 0) {
    // SOCKS5 always asks the proxy to resolve the server host by name.
    result = socks5_connect(fd, name->GetUserName(), name->GetPassword(), name->GetServerHost(), name->GetServerPort(),
                            false);
  }
  if (result == 0) return true;
  // The proxy's message and the codes only: never the credentials.
  char text[640];
  // 640 bytes fit the prefix, two numbers and the proxy message of at most 499 characters.
  snprintf(text, sizeof(text), "Proxy connect failed, rtn=%d, errno=%d, msg=%s\n", result, GetProxyErrorCode(),
           GetProxyInfo());
  SetErrorText(text);
  return false;
}

CChannel* CSocksClient::Connect(CServiceName* name, int fd) {
  if (!Negotiate(name, fd)) return nullptr;
  return CreateChannel(fd);
}

CChannel* CSocksClient::Connect(CServiceName* name) {
  ClearErrorText();
  int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd < 0) {
    // perror prints the reason from errno before the fatal stop.
    perror("GGGGG");
    FatalDesignError("Can not create socket for tcp CClient", 39, "socksnetwork/SocksClient");
  }
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  // The socket does not block, so connect returns at once and the wait below bounds it.
  if (SetNonBlockingMode(fd) < 0) FatalRuntimeError("Can not set FIONBIO for socket", 66, "socksnetwork/SocksClient");

  // An empty proxy type means a direct connect to the server; Negotiate then sends nothing.
  bool proxied = name->GetProxyType()[0] != '\0';
  const char* host = proxied ? name->GetProxyHost() : name->GetServerHost();
  int port = proxied ? name->GetProxyPort() : name->GetServerPort();
  if (!IsValidPort(port)) FatalDesignError("Invalid port", 80, "socksnetwork/SocksClient");

  struct sockaddr_in address;
  if (!ServerAddress(host, port, &address)) {
    close(fd);
    SetErrorText("Can not find host by name");
    return nullptr;
  }
  // Any failed connect, not only one still in progress, goes to the wait. An early refusal then
  // shows up when getpeername fails.
  if (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
    int ready = WaitForSocket(fd, POLLOUT, MonotonicMs() + kConnectTimeoutMs);
    if (ready == CONNECT_WAIT_TIMEOUT) {
      close(fd);
      SetErrorText("Can not connect to CServer due to timeout");
      return nullptr;
    }
    struct sockaddr_in peer;
    socklen_t length = sizeof(peer);
    // getpeername succeeds only on a connected socket, so it confirms that the wait's readiness
    // was a finished connect.
    if (ready < 0 || getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0) {
      close(fd);
      SetErrorText("Can not connect to CServer");
      return nullptr;
    }
  }
  // This overload made the socket, so it closes it on failure.
  if (!Negotiate(name, fd)) {
    close(fd);
    return nullptr;
  }
  return CreateChannel(fd);
}
