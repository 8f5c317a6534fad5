#include "network/ResolveHost.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

bool ResolveHost(const char* host, struct in_addr* address, bool last) {
  std::vector<char> work(1024);
  for (;;) {
    struct hostent entry;
    struct hostent* result = nullptr;
    int error = 0;
    int rc = gethostbyname_r(host, &entry, work.data(), work.size(), &result, &error);
    if (rc == ERANGE && work.size() < (1u << 20)) {
      work.resize(work.size() * 2);
      continue;
    }
    if (rc != 0 || result == nullptr || result->h_addrtype != AF_INET || result->h_addr_list[0] == nullptr) {
      return false;
    }
    int chosen = 0;
    while (last && result->h_addr_list[chosen + 1] != nullptr) chosen++;
    memcpy(address, result->h_addr_list[chosen], sizeof(*address));
    return true;
  }
}

bool ServerAddress(const char* host, int port, struct sockaddr_in* address) {
  memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<unsigned short>(port));
  if (isalpha(static_cast<unsigned char>(host[0]))) return ResolveHost(host, &address->sin_addr);
  address->sin_addr.s_addr = inet_addr(host);
  return true;
}
