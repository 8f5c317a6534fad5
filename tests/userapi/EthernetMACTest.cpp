#include "userapi/EthernetMAC.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

std::string MACOf(int fd, int* result) {
  char mac[kEthernetMACSize + 8];
  memset(mac, '#', sizeof(mac));
  mac[sizeof(mac) - 1] = '\0';
  *result = GetEthernetMACOfSocket(fd, mac);
  return mac;
}

TEST(EthernetMAC, LoopbackSocketGivesTheLoopbackInterfaceAddress) {
  int fd = ConnectedTo("127.0.0.1");
  ASSERT_GE(fd, 0);
  int result = 0;
  std::string mac = MACOf(fd, &result);
  close(fd);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(mac, SysfsMAC("lo"));
  EXPECT_EQ(mac, "00:00:00:00:00:00");
}

TEST(EthernetMAC, NoMatchingInterfaceLeavesTheBufferAlone) {
  // Unbound: its local address 0.0.0.0 is no interface's.
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  int result = 0;
  std::string mac = MACOf(fd, &result);
  close(fd);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(mac, std::string(kEthernetMACSize + 7, '#'));
}

// Exit codes of the namespace child.
const int kChildSkip = 77;

// In a network namespace of its own: a veth pair with addresses and
// hardware addresses the test chooses; each end's own address maps to its
// own hardware address.
int VethChild(int report) {
  auto say = [report](const std::string& text) {
    if (write(report, text.data(), text.size()) < 0) _exit(1);
  };
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    say("unshare: " + std::string(strerror(errno)));
    return kChildSkip;
  }
  // sysfs as this namespace sees it, where the machine allows it.
  bool sysfs = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
  const char* setup =
      "ip link set lo up && "
      "ip link add qbncv0 address 0a:bc:de:f0:12:34 type veth peer name qbncv1 address 0a:bc:de:f0:12:35 && "
      "ip addr add 10.213.0.1/24 dev qbncv0 && ip addr add 10.213.0.2/24 dev qbncv1 && "
      "ip link set qbncv0 up && ip link set qbncv1 up";
  if (system((std::string(setup) + " >/dev/null 2>&1").c_str()) != 0) {
    say("the veth pair could not be made");
    return kChildSkip;
  }
  struct TEnd {
    const char* address;
    const char* name;
    const char* mac;
  } ends[] = {{"10.213.0.1", "qbncv0", "0A:BC:DE:F0:12:34"}, {"10.213.0.2", "qbncv1", "0A:BC:DE:F0:12:35"}};
  bool ok = true;
  for (const TEnd& end : ends) {
    int fd = ConnectedTo(end.address);
    if (fd < 0) {
      say(std::string("no socket to ") + end.address + "\n");
      ok = false;
      continue;
    }
    int result = 0;
    std::string mac = MACOf(fd, &result);
    close(fd);
    if (result != 0 || mac != end.mac) {
      say(std::string(end.name) + ": " + std::to_string(result) + " " + mac + "\n");
      ok = false;
    }
    if (sysfs && SysfsMAC(end.name) != mac) {
      say(std::string(end.name) + " sysfs: " + SysfsMAC(end.name) + "\n");
      ok = false;
    }
  }
  // Loopback in the namespace still maps to lo.
  int fd = ConnectedTo("127.0.0.1");
  int result = 0;
  std::string mac = MACOf(fd, &result);
  close(fd);
  if (result != 0 || mac != "00:00:00:00:00:00") {
    say("lo: " + mac + "\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

TEST(EthernetMAC, VethEndsInOwnNamespace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  if (system("ip -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ip tool";
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipes[0]);
    _exit(VethChild(pipes[1]));
  }
  close(pipes[1]);
  std::string report;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipes[0], buffer, sizeof(buffer))) > 0) report.append(buffer, static_cast<size_t>(n));
  close(pipes[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildSkip) GTEST_SKIP() << report;
  EXPECT_EQ(WEXITSTATUS(status), 0) << report;
}

}  // namespace
