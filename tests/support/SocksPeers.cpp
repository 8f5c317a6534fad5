/*
 * Starts external SOCKS servers as child processes for tests and reports the loopback port each
 * one listens on. Both pick a free port first, launch the program through CPeerProcess with that
 * port in its arguments or configuration, and wait until it accepts connections. On failure the
 * program's output goes into why.
 */
#include "support/SocksPeers.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>

#include "support/Loopback.h"

namespace {
// What the program wrote before it ended, or within a second if it runs on.
std::string OutputOf(CPeerProcess& process) {
  process.WaitForOutput(std::string(1, '\0'), 1000);
  return process.Output();
}
}  // namespace

int StartMicrosocks(CPeerProcess& process, const std::string& user, const std::string& password, std::string* why) {
  std::string program = FindProgram("microsocks");
  if (program.empty()) {
    *why = "microsocks is not installed (Debian package microsocks)";
    return 0;
  }
  int port = UnusedLoopbackPort();
  std::vector<std::string> argv = {program, "-i", "127.0.0.1", "-p", std::to_string(port)};
  // With an empty user, neither -u nor -P is passed and password is ignored.
  if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", password});
  if (!process.Start(argv) || !WaitForListening(port)) {
    *why = "microsocks did not start: " + OutputOf(process);
    return -1;
  }
  return port;
}

int StartDanted(CPeerProcess& process, const std::string& configFile, std::string* why) {
  std::string program = FindProgram("danted");
  if (program.empty()) {
    *why = "danted is not installed (Debian package dante-server)";
    return 0;
  }
  struct passwd* me = getpwuid(geteuid());
  if (me == nullptr) {
    *why = "no user name for danted to run as";
    return -1;
  }
  int port = UnusedLoopbackPort();
  {
    // The inner scope closes the file before danted is started, so danted reads the whole
    // configuration.
    std::ofstream config(configFile);
    config << "logoutput: stderr\n"
           << "internal: 127.0.0.1 port = " << port << "\n"
           << "external: 127.0.0.1\n"
           << "clientmethod: none\n"
           << "socksmethod: none\n"
           // No switching of users: it runs as whoever runs the test.
           << "user.privileged: " << me->pw_name << "\n"
           << "user.unprivileged: " << me->pw_name << "\n"
           << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
           << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 protocol: tcp }\n";
    if (!config) {
      *why = "could not write " + configFile;
      return -1;
    }
  }
  // The pid file sits next to the configuration, in the place the caller chose.
  if (!process.Start({program, "-f", configFile, "-N", "1", "-p", configFile + ".pid"}) || !WaitForListening(port)) {
    *why = "danted did not start: " + OutputOf(process);
    return -1;
  }
  return port;
}
