// The test front as a program, for the demo: a loopback front that answers
// authentication, login, logout, the instrument query, order insertion and
// market-data subscriptions. It prints the location it listens on and runs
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
    "usage: %s [--auth-code CODE] [--trading-day YYYYMMDD] [--seconds N]\n"
    "       %s --help\n"
    "\n"
    "A front for trying the library on this machine: plain TCP on 127.0.0.1,\n"
    "on a port it chooses and prints (\"test front listening on tcp://...\").\n"
    "No TLS, UDP or multicast.\n"
    "  - authentication: the code CODE (default QBNCDEMOAUTHCODE); a login\n"
    "    without it is refused. With --auth-code \"\" no code is asked for: a\n"
    "    login needs no authentication and any authentication succeeds.\n"
    "    Any broker, user and password log in.\n"
    "  - login: trading day YYYYMMDD (default 20261215; a calendar date from\n"
    "    1980 to 2099) and a new session id. When the login brings a count of\n"
    "    the private topic, order notices go on that topic, numbered on from\n"
    "    the count; from 1 when the login's trading day is not the front's\n"
    "    (the count is of another day).\n"
    "  - before a login, every request but authentication, login and logout\n"
    "    is answered with ErrorID 4, \"not logged in\" (an order gets no order\n"
    "    notice, a subscription no market data); so again after a logout and\n"
    "    on every new connection.\n"
    "  - logout: answered with ErrorID 0 and the broker and user sent.\n"
    "  - instruments qb2701 and qb2703 on exchange QBEX: the instrument query,\n"
    "    orders (accepted, with an order notice), and depth market data (a\n"
    "    whole record and two updates for each subscribed instrument).\n"
    "Runs N seconds (default 600), or until SIGINT (Ctrl-C) or SIGTERM.\n"
    "--help (-h) prints this on standard output. An option it does not take,\n"
    "or a bad value, is named on standard error before this usage, and it\n"
    "ends with status 2 without listening.\n";

// The name the program was started by, without its directory.
const char* g_program = "qbnc_test_front";

void PrintUsage(FILE* out) { fprintf(out, kUsage, g_program, g_program); }

// What was wrong, then the usage, on standard error; the status to end with.
int Refuse(const std::string& why) {
  fprintf(stderr, "%s: %s\n", g_program, why.c_str());
  PrintUsage(stderr);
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
  int seconds = 600;
  const char* slash = argc > 0 ? strrchr(argv[0], '/') : nullptr;
  if (argc > 0) g_program = slash != nullptr ? slash + 1 : argv[0];
  for (int i = 1; i < argc; i++) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      PrintUsage(stdout);
      return 0;
    }
    if (option != "--auth-code" && option != "--trading-day" && option != "--seconds") {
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
    } else {
      seconds = Seconds(value);
      if (seconds == 0) {
        return Refuse("--seconds " + std::string(value) + ": not a whole number of seconds from 1 to 31536000");
      }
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
