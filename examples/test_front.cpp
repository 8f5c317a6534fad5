// The test front as a program, for the demo: a loopback front that answers
// authentication, login, the instrument query and order insertion. It
// prints the location it listens on and runs until it is stopped (SIGINT or
// SIGTERM) or the time given by --seconds has passed.
//   qbnc_test_front [--auth-code CODE] [--trading-day YYYYMMDD] [--seconds N]
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/DemoFront.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
  std::string authCode = "QBNCDEMOAUTHCODE";
  std::string tradingDay = "20261215";
  int seconds = 600;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--auth-code") == 0) {
      authCode = argv[i + 1];
    } else if (strcmp(argv[i], "--trading-day") == 0) {
      tradingDay = argv[i + 1];
    } else if (strcmp(argv[i], "--seconds") == 0) {
      seconds = atoi(argv[i + 1]);
    } else {
      fprintf(stderr, "usage: %s [--auth-code CODE] [--trading-day YYYYMMDD] [--seconds N]\n", argv[0]);
      return 2;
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
