// The test front as a program, for the demo: a loopback front that serves
// many sessions at once and answers authentication, login, logout, the
// instrument and order queries, orders and their cancelling, and the
// market-data subscriptions; every other request gets an error saying it
// is not served. It prints the location it listens on and runs
// until it is stopped (SIGINT or SIGTERM) or the time given by --seconds has
// passed. --help prints the usage on standard output; anything else it does
// not take is named on standard error, before the usage, and ends it with
// status 2 before it listens.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "datastruct/Date.h"
#include "support/DemoFront.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

const char kUsage[] =
    "usage: %s [--auth-code CODE] [--trading-day YYYYMMDD] [--port N] [--seconds N]\n"
    "       %s --help\n"
    "\n"
    "A front for trying the library on this machine: plain TCP on 127.0.0.1,\n"
    "on port N (1 to 65535), or when N is 0 or not given on a port it chooses;\n"
    "it prints where (\"test front listening on tcp://...\"). No TLS, UDP or\n"
    "multicast. It serves many sessions at once, each with its own state.\n"
    "  - authentication: the code CODE (default QBNCDEMOAUTHCODE); a login\n"
    "    without it is refused. With --auth-code \"\" no code is asked for: a\n"
    "    login needs no authentication and any authentication succeeds.\n"
    "    Any broker, user and password log in.\n"
    "  - login: trading day YYYYMMDD (default 20261215; a calendar date from\n"
    "    1980 to 2099), front id 1 and a new session id.\n"
    "  - before a login, every request but authentication, login and logout\n"
    "    is answered with ErrorID 4, \"not logged in\" (an order gets no order\n"
    "    notice, a subscription no market data); so again after a logout and\n"
    "    on every new connection.\n"
    "  - logout: answered with ErrorID 0 and the broker and user sent.\n"
    "  - instruments qb2701 and qb2703 on exchange QBEX: the instrument query;\n"
    "    orders (accepted, with an order notice; ErrorID 91 for a reference\n"
    "    the session has used already); the order query (the user's orders of\n"
    "    the day); cancelling an order (ErrorID 25 for an order it does not\n"
    "    know, 26 for one already cancelled, 90 for a modify); market data\n"
    "    (a whole depth record and two updates for each instrument subscribed,\n"
    "    or for both when exchange QBEX is); each subscription record its own\n"
    "    response (ErrorID 16 for an unknown instrument, 17 for an unknown\n"
    "    exchange); unsubscriptions and request-for-quote subscriptions.\n"
    "  - a request it serves without its record: ErrorID 92, naming it.\n"
    "  - every other request: ErrorID 90, \"not served by the test front\".\n"
    "  - users: each broker and user id pair is a user of its own.\n"
    "  - the private topic: each user's order notices of the day are kept\n"
    "    while the front runs and resumed at each login from the count it\n"
    "    brings (0: all again; -1: only new ones; a count of another trading\n"
    "    day, or beyond what the front holds, as from an earlier run: all); a\n"
    "    session that does not subscribe it gets its own order notices\n"
    "    outside any topic.\n"
    "Runs N seconds (--seconds, 1 to 31536000, default 600), or until SIGINT\n"
    "(Ctrl-C) or SIGTERM. --help (-h) prints this on standard output. An\n"
    "option it does not take, or a bad value, is named on standard error\n"
    "before this usage, and it ends with status 2 without listening; so does\n"
    "a port it cannot listen on.\n";

// The name the program was started by, without its directory.
const char* g_program = "qbnc_test_front";

void PrintUsage(FILE* out) { fprintf(out, kUsage, g_program, g_program); }

// What was wrong, then the usage, on standard error; the status to end with.
int Refuse(const std::string& why) {
  fprintf(stderr, "%s: %s\n", g_program, why.c_str());
  PrintUsage(stderr);
  return 2;
}

// A whole number in [low, high]; -1 when the text is not one.
long Number(const char* text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return -1;
  return value;
}

// A calendar date as YYYYMMDD. The library keeps the trading day as a day
// count from 1980 in 16 bits, so the years stop well before that runs out.
bool IsTradingDay(const char* text) {
  if (strlen(text) != 8) return false;
  for (int i = 0; i < 8; i++) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  int year = atoi(std::string(text, 4).c_str());
  int month = atoi(std::string(text + 4, 2).c_str());
  int day = atoi(std::string(text + 6, 2).c_str());
  return year >= 1980 && year <= 2099 && day >= 1 && day <= CDate::GetDays(year, month);
}

}  // namespace

int main(int argc, char** argv) {
  std::string authCode = "QBNCDEMOAUTHCODE";
  std::string tradingDay = "20261215";
  long seconds = 600;
  long port = 0;
  const char* slash = argc > 0 ? strrchr(argv[0], '/') : nullptr;
  if (argc > 0) g_program = slash != nullptr ? slash + 1 : argv[0];
  for (int i = 1; i < argc; i++) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (option != "--auth-code" && option != "--trading-day" && option != "--seconds" && option != "--port") {
      return Refuse(option.compare(0, 1, "-") == 0 ? "unknown option " + option : "unexpected argument " + option);
    }
    // Every option takes a value.
    if (i + 1 >= argc) return Refuse("option " + option + " needs a value");
    const char* value = argv[++i];
    if (option == "--auth-code") {
      authCode = value;
    } else if (option == "--trading-day") {
      if (!IsTradingDay(value)) {
        return Refuse("--trading-day " + std::string(value) + ": not a date YYYYMMDD from 1980 to 2099");
      }
      tradingDay = value;
    } else if (option == "--port") {
      port = Number(value, 0, 65535);
      if (port < 0) return Refuse("--port " + std::string(value) + ": not a port from 0 to 65535");
    } else {
      seconds = Number(value, 1, 86400 * 365);
      if (seconds < 0) {
        return Refuse("--seconds " + std::string(value) + ": not a whole number of seconds from 1 to 31536000");
      }
    }
  }
  signal(SIGINT, Stop);
  signal(SIGTERM, Stop);
  signal(SIGPIPE, SIG_IGN);

  // No record of what it received: it keeps only the sessions and each
  // user's orders of the day, and what waits to be sent is bounded.
  CDemoFront front(authCode, tradingDay, static_cast<int>(port), false);
  if (!front.Front().Listening()) {
    fprintf(stderr, "%s: --port %ld: cannot listen on 127.0.0.1:%ld: %s\n", g_program, port, port,
            front.Front().Error().c_str());
    return 2;
  }
  printf("test front listening on %s\n", front.Location().c_str());
  fflush(stdout);
  for (int waited = 0; !g_stop && waited < seconds * 10; waited++) usleep(100000);
  printf("test front stops after %d order(s)\n", front.OrdersAnswered());
  return 0;
}
