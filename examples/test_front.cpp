// The test front as a program, for the demo: a loopback front that answers
// authentication, login, the instrument query and order insertion. It
// prints the location it listens on and runs until it is stopped (SIGINT or
// SIGTERM) or the time given by --seconds has passed. Anything else on the
// command line prints the usage and ends with status 2.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/DemoFront.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

const char kUsage[] =
    "usage: %s [--auth-code CODE] [--trading-day YYYYMMDD] [--seconds N]\n"
    "\n"
    "A front for trying the library on this machine: plain TCP on 127.0.0.1,\n"
    "on a port it chooses and prints (\"test front listening on tcp://...\").\n"
    "No TLS, UDP or multicast.\n"
    "  - authentication: the code CODE (default QBNCDEMOAUTHCODE); a login\n"
    "    without it is refused. With --auth-code \"\" no code is asked for: a\n"
    "    login needs no authentication and any authentication succeeds.\n"
    "    Any broker, user and password log in.\n"
    "  - login: trading day YYYYMMDD (default 20261215), a new session id.\n"
    "  - instruments qb2701 and qb2703 on exchange QBEX: the instrument query,\n"
    "    orders (accepted, with an order notice), and depth market data (a\n"
    "    whole record and two updates for each subscribed instrument).\n"
    "Runs N seconds (default 600), or until SIGINT (Ctrl-C) or SIGTERM.\n";

int Usage(const char* program) {
  fprintf(stderr, kUsage, program);
  return 2;
}

// A whole number of seconds, 1 or more; 0 when the text is not one.
int Seconds(const char* text) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 86400 * 365) return 0;
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  std::string authCode = "QBNCDEMOAUTHCODE";
  std::string tradingDay = "20261215";
  int seconds = 600;
  for (int i = 1; i < argc; i += 2) {
    // Every option takes a value.
    if (i + 1 >= argc) return Usage(argv[0]);
    if (strcmp(argv[i], "--auth-code") == 0) {
      authCode = argv[i + 1];
    } else if (strcmp(argv[i], "--trading-day") == 0) {
      tradingDay = argv[i + 1];
    } else if (strcmp(argv[i], "--seconds") == 0) {
      seconds = Seconds(argv[i + 1]);
      if (seconds == 0) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }
  signal(SIGINT, Stop);
  signal(SIGTERM, Stop);
  signal(SIGPIPE, SIG_IGN);

  CDemoFront front(authCode, tradingDay);
  printf("test front listening on %s\n", front.Location().c_str());
  fflush(stdout);
  for (int waited = 0; !g_stop && waited < seconds * 10; waited++) usleep(100000);
  printf("test front stops after %d order(s)\n", front.OrdersAnswered());
  return 0;
}
