#include "userapi/EthernetMAC.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

// Room for 32 interfaces.
constexpr int kInterfaceBufferSize = 1280;

// Dotted text of an IPv4 socket address; false when it is not one.
bool DottedText(const sockaddr* address, char* text, socklen_t size) {
  if (address->sa_family != AF_INET) return false;
  const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(address);
  return inet_ntop(AF_INET, &in->sin_addr, text, size) != nullptr;
}

int FindInterface(int query, const char* local, char* mac) {
  alignas(ifreq) char buffer[kInterfaceBufferSize];
  ifconf list;
  memset(&list, 0, sizeof(list));
  list.ifc_len = sizeof(buffer);
  list.ifc_buf = buffer;
  if (ioctl(query, SIOCGIFCONF, &list) < 0) return -1;
  int count = list.ifc_len / static_cast<int>(sizeof(ifreq));
  ifreq* entries = reinterpret_cast<ifreq*>(buffer);
  // From the end of the list: of two entries that match, the later wins.
  for (int i = count - 1; i >= 0; i--) {
    ifreq request;
    memcpy(&request, &entries[i], sizeof(request));
    request.ifr_name[IFNAMSIZ - 1] = '\0';
    if (request.ifr_addr.sa_family == 0) {
      printf("the interface status is DOWN");
      continue;
    }
    // Only a call that failed is reported: an interface whose address is
    // another one's is no error, and errno then says nothing about it.
    if (ioctl(query, SIOCGIFADDR, &request) < 0) {
      perror(request.ifr_name);
      continue;
    }
    char address[INET_ADDRSTRLEN];
    if (!DottedText(&request.ifr_addr, address, sizeof(address)) || strcmp(address, local) != 0) continue;
    if (ioctl(query, SIOCGIFHWADDR, &request) < 0) return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
    snprintf(mac, kEthernetMACSize, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return 0;
  }
  return -1;
}

}  // namespace

int GetEthernetMACOfSocket(int fd, char* mac) {
  char local[INET_ADDRSTRLEN] = "127.0.0.1";
  sockaddr_storage address;
  socklen_t length = sizeof(address);
  char text[INET_ADDRSTRLEN];
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
      DottedText(reinterpret_cast<sockaddr*>(&address), text, sizeof(text)))
    memcpy(local, text, sizeof(local));
  return FindInterface(fd, local, mac);
}
