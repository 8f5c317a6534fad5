// A network namespace of the calling process's own with a veth pair whose
// addresses and hardware addresses the tests choose. Only for a child
// process made for the purpose: the namespace cannot be left again.
#ifndef QBNC_TESTS_USERAPI_VETHNAMESPACE_H
#define QBNC_TESTS_USERAPI_VETHNAMESPACE_H

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace vethnamespace {

struct TEnd {
  const char* address;
  const char* name;
  const char* mac;  // as the login writes it
};
const TEnd kEnds[] = {{"10.213.0.1", "qbncv0", "0A:BC:DE:F0:12:34"}, {"10.213.0.2", "qbncv1", "0A:BC:DE:F0:12:35"}};

// Exit code of a child that could not make the namespace.
const int kSkip = 77;

// Enters a new network and mount namespace, mounts sysfs for it where
// allowed (*sysfs tells), and makes the pair. False with a reason.
inline bool Enter(std::string* why, bool* sysfs) {
  if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
    *why = std::string("unshare: ") + strerror(errno);
    return false;
  }
  *sysfs = mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("sysfs", "/sys", "sysfs", 0, nullptr) == 0;
  const char* setup =
      "ip link set lo up && "
      "ip link add qbncv0 address 0a:bc:de:f0:12:34 type veth peer name qbncv1 address 0a:bc:de:f0:12:35 && "
      "ip addr add 10.213.0.1/24 dev qbncv0 && ip addr add 10.213.0.2/24 dev qbncv1 && "
      "ip link set qbncv0 up && ip link set qbncv1 up >/dev/null 2>&1";
  if (system(setup) != 0) {
    *why = "the veth pair could not be made";
    return false;
  }
  return true;
}

// Runs body in a child process; its exit code, kSkip included, and what
// it wrote to report. -1 when the child did not exit normally.
inline int RunInChild(const std::function<int(int report)>& body, std::string* report) {
  int pipes[2];
  if (pipe(pipes) != 0) return -1;
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(pipes[0]);
    int code = body(pipes[1]);
    fflush(stdout);
    _exit(code);
  }
  close(pipes[1]);
  char buffer[256];
  ssize_t n;
  while ((n = read(pipes[0], buffer, sizeof(buffer))) > 0) report->append(buffer, static_cast<size_t>(n));
  close(pipes[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline void Say(int report, const std::string& text) {
  if (write(report, text.data(), text.size()) < 0) _exit(1);
}

// Runs body in a child process inside a namespace of its own (Enter); a
// child that cannot enter one reports why and exits with kSkip. body is
// told whether sysfs is mounted for the namespace.
inline int RunInNamespace(int (*body)(int report, bool sysfs), std::string* report) {
  return RunInChild(
      [body](int out) {
        std::string why;
        bool sysfs = false;
        if (!Enter(&why, &sysfs)) {
          Say(out, why);
          return kSkip;
        }
        return body(out, sysfs);
      },
      report);
}

}  // namespace vethnamespace

// The body of a test that runs child in a network namespace of its own;
// skipped where the machine does not allow one.
#define QBNC_RUN_IN_VETH_NAMESPACE(child)                                                 \
  do {                                                                                      \
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";             \
    if (system("ip -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ip tool";              \
    std::string report;                                                                     \
    int code = vethnamespace::RunInNamespace(&child, &report);                              \
    if (code == vethnamespace::kSkip) GTEST_SKIP() << report;                               \
    EXPECT_EQ(code, 0) << report;                                                           \
  } while (0)

#endif
