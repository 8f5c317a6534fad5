#include "userapi/EthernetMAC.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "userapi/VethNamespace.h"

namespace {

// The kernel's text of an interface's hardware address, upper-cased.
std::string SysfsMAC(const std::string& name) {
  std::ifstream in("/sys/class/net/" + name + "/address");
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// A UDP socket connected to address: its local address is the one the
// route gives, with no byte sent.
int ConnectedTo(const char* address) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to;
  memset(&to, 0, sizeof(to));
  to.sin_family = AF_INET;
  to.sin_port = htons(9);
  inet_pton(AF_INET, address, &to.sin_addr);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The text, the result, and what the search wrote to standard error.
std::string MACOf(int fd, int* result, std::string* errors = nullptr) {
  char mac[kEthernetMACSize + 8];
  memset(mac, '#', sizeof(mac));
  mac[sizeof(mac) - 1] = '\0';
  if (errors != nullptr) testing::internal::CaptureStderr();
  *result = GetEthernetMACOfSocket(fd, mac);
  if (errors != nullptr) *errors = testing::internal::GetCapturedStderr();
  return mac;
}

TEST(EthernetMAC, LoopbackSocketGivesTheLoopbackInterfaceAddress) {
  int fd = ConnectedTo("127.0.0.1");
  ASSERT_GE(fd, 0);
  int result = 0;
  std::string errors;
  std::string mac = MACOf(fd, &result, &errors);
  close(fd);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(mac, SysfsMAC("lo"));
  EXPECT_EQ(mac, "00:00:00:00:00:00");
  // Interfaces with other addresses are passed over without a word.
  EXPECT_EQ(errors, "");
}

TEST(EthernetMAC, NoMatchingInterfaceLeavesTheBufferAlone) {
  // Unbound: its local address 0.0.0.0 is no interface's.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  int result = 0;
  std::string errors;
  std::string mac = MACOf(fd, &result, &errors);
  close(fd);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(mac, std::string(kEthernetMACSize + 7, '#'));
  EXPECT_EQ(errors, "");
}

// Each end's own address maps to its own hardware address, as the kernel
// lists it; loopback in the namespace still maps to lo.
int VethChild(int report, bool sysfs) {
  using namespace vethnamespace;
  bool ok = true;
  for (const TEnd& end : kEnds) {
    int fd = ConnectedTo(end.address);
    if (fd < 0) {
      Say(report, std::string("no socket to ") + end.address + "\n");
      ok = false;
      continue;
    }
    int result = 0;
    std::string mac = MACOf(fd, &result);
    close(fd);
    if (result != 0 || mac != end.mac) {
      Say(report, std::string(end.name) + ": " + std::to_string(result) + " " + mac + "\n");
      ok = false;
    }
    if (sysfs && SysfsMAC(end.name) != mac) {
      Say(report, std::string(end.name) + " sysfs: " + SysfsMAC(end.name) + "\n");
      ok = false;
    }
  }
  int fd = ConnectedTo("127.0.0.1");
  int result = 0;
  std::string mac = MACOf(fd, &result);
  close(fd);
  if (result != 0 || mac != "00:00:00:00:00:00") {
    Say(report, "lo: " + mac + "\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

TEST(EthernetMAC, VethEndsInOwnNamespace) {
  QBNC_RUN_IN_VETH_NAMESPACE(VethChild);
}

}  // namespace
