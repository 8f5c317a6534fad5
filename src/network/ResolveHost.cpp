#include "network/ResolveHost.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// gethostbyname_r reports in h_errno terms, except for its own internal
// failures, which come as an errno value.
const char* LookupFailure(int rc, int error) {
  if (error == NETDB_INTERNAL && rc != 0) return strerror(rc);
  if (error == HOST_NOT_FOUND || error == TRY_AGAIN || error == NO_RECOVERY || error == NO_DATA) {
    return hstrerror(error);
  }
  return hstrerror(HOST_NOT_FOUND);
}

// inet_aton stops at the first blank and ignores the rest, so "10.1 .2.3"
// would read as 10.0.0.1: such a text is no address.
bool HasBlankOrControl(const char* host) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(host); *p != '\0'; p++) {
    if (*p == ' ' || *p < 0x20 || *p == 0x7f) return true;
  }
  return false;
}

}  // namespace

bool ResolveHost(const char* host, struct in_addr* address, bool last, const char** reason) {
  const char* ignored;
  if (reason == nullptr) reason = &ignored;
  if (!HasBlankOrControl(host) && inet_aton(host, address) != 0) return true;
  if (host[0] == '\0') {
    // The look-up has no word of its own for it ("Unknown server error").
    *reason = "empty host name";
    return false;
  }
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
    if (rc != 0 || result == nullptr) {
      *reason = LookupFailure(rc, error);
      return false;
    }
    if (result->h_addrtype != AF_INET || result->h_addr_list[0] == nullptr) {
      *reason = hstrerror(NO_DATA);
      return false;
    }
    int chosen = 0;
    while (last && result->h_addr_list[chosen + 1] != nullptr) chosen++;
    memcpy(address, result->h_addr_list[chosen], sizeof(*address));
    return true;
  }
}

void ReportUnresolvedHost(const char* host, const char* reason) {
  if (host[0] == '\0') {
    fprintf(stderr, "Can not find host by name: %s\n", reason);
  } else {
    fprintf(stderr, "Can not find host by name: %s: %s\n", host, reason);
  }
}

bool ServerAddress(const char* host, int port, struct sockaddr_in* address) {
  memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_port = htons(static_cast<unsigned short>(port));
  const char* reason = nullptr;
  if (ResolveHost(host, &address->sin_addr, false, &reason)) return true;
  ReportUnresolvedHost(host, reason);
  return false;
}
