// A sample application of the user API, built against the public headers
// alone: it connects to a front, authenticates, logs in, queries the
// instruments, inserts an order for the first of them, then subscribes to
// that instrument's market data, prints every callback as it arrives, and
// releases the API object after three depth records. With --trader it runs
// the same session through the trader API, which has no market data: it ends
// with the order notice. A session lost before the order's notice is
// followed, after the next login, by an order query: the order goes again
// only when the front does not have it. The usage text below says how to
// run it.
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "QuarnQbncTraderApi.h"
#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

namespace {

const char kUsage[] =
    "usage: %s [--trader] LOCATION [AUTH_CODE]\n"
    "       %s --help\n"
    "\n"
    "Runs one session against the front at LOCATION and prints every callback\n"
    "as it arrives: it authenticates with AUTH_CODE (default QBNCDEMOAUTHCODE),\n"
    "logs in as user demo of broker 9999, queries the instruments and places\n"
    "one order for the first of them, then subscribes to that instrument's\n"
    "market data and ends after three depth records. The order goes once,\n"
    "also when the session is lost before its notice: after the next login\n"
    "the client asks the front for its orders and sends it again only when\n"
    "this run's (front, session, reference) is not among them.\n"
    "  --trader   the same session through the trader API, which has no\n"
    "             market data: it ends with the order notice.\n"
    "LOCATION is tcp://HOST:PORT (as the test front prints it), ssl://HOST:PORT\n"
    "or a socks4://, socks4a:// or socks5:// location.\n"
    "It ends with \"released; done\" and status 0, or with \"released; FAILED\"\n"
    "and status 1 when a step fails or the session is not over within 20\n"
    "seconds. Its counting files go to a directory of their own,\n"
    "qbnc-sample-XXXXXX in $TMPDIR (or /tmp), removed when it ends, also when\n"
    "it is stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP: it then releases the\n"
    "API, prints \"released; stopped by SIGNAL\" and ends by that signal. A\n"
    "signal ignored when it starts (SIGHUP under nohup) stays ignored.\n"
    "A standard output whose reader is gone (| head, a pager quit early)\n"
    "ends it as cleanly, with nothing more on standard output: it ends by\n"
    "SIGPIPE, or, when SIGPIPE is ignored at start, with \"standard output\n"
    "closed\" on standard error and status 1. Any other error writing\n"
    "standard output (a full disk) is named on standard error and ends it\n"
    "with status 1. When two of these come, the first decides how it ends.\n"
    "--help (-h) prints this on standard output. An option it does not take,\n"
    "a LOCATION of another form, a missing LOCATION or an argument too many is\n"
    "named on standard error before this usage, and it ends with status 2.\n";

// The name the program was started by, without its directory.
const char* g_program = "qbnc_sample_client";

void PrintUsage(FILE* out) { fprintf(out, kUsage, g_program, g_program); }

// What was wrong, then the usage, on standard error; the status to end with.
int Refuse(const std::string& why) {
  fprintf(stderr, "%s: %s\n", g_program, why.c_str());
  PrintUsage(stderr);
  return 2;
}

// The library ends the process on a location it cannot parse or whose
// scheme no transport takes: a location from the command line is checked
// for its scheme first, so that a mistyped one is named with the usage.
bool IsLocation(const std::string& location) {
  for (const char* scheme : {"tcp://", "ssl://", "socks4://", "socks4a://", "socks5://"}) {
    size_t length = strlen(scheme);
    if (location.size() > length && location.compare(0, length, scheme) == 0) return true;
  }
  return false;
}

struct TCommandLine {
  bool trader = false;
  std::string location;
  std::string authCode = "QBNCDEMOAUTHCODE";
};

// Reads the command line into line; false when the program is to end at
// once, with *status.
bool ParseCommandLine(int argc, char** argv, TCommandLine* line, int* status) {
  const char* slash = argc > 0 ? strrchr(argv[0], '/') : nullptr;
  if (argc > 0) g_program = slash != nullptr ? slash + 1 : argv[0];
  int operands = 0;
  for (int i = 1; i < argc; i++) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      *status = 0;
      return false;
    }
    if (argument == "--trader") {
      line->trader = true;
    } else if (argument.compare(0, 1, "-") == 0) {
      *status = Refuse("unknown option " + argument);
      return false;
    } else if (operands == 0) {
      if (!IsLocation(argument)) {
        *status = Refuse("not a front location: \"" + argument + "\"");
        return false;
      }
      line->location = argument;
      operands++;
    } else if (operands == 1) {
      line->authCode = argument;
      operands++;
    } else {
      *status = Refuse("unexpected argument " + argument);
      return false;
    }
  }
  if (operands == 0) {
    *status = Refuse("no front LOCATION given");
    return false;
  }
  return true;
}

// Descriptors 0 to 2 closed at start are opened on /dev/null, as a daemon
// does, so that no pipe, socket or file of the client's takes one of them
// and gets what was meant for standard input, output or error.
bool OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // It takes the lowest free descriptor: those below are open by now.
    if (open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) == fd) continue;
    fprintf(stderr, "%s: cannot open /dev/null: %s\n", g_program, strerror(errno));
    return false;
  }
  return true;
}

// The main thread waits on one pipe for the end of the run: a byte comes
// when the session is over or a write to standard output failed, from the
// API's thread, or when a stop signal or SIGPIPE came, from its handler,
// which may do little more than write it.
int g_wakeRead = -1;
int g_wakeWrite = -1;
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What ends the run before its session does: the first stop signal taken,
// SIGPIPE once standard output has lost its reader, or another error
// writing standard output, kOutputError plus its errno (0 when not known).
// Set from handlers and from any thread that printed, so only the first
// one counts.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the handlers need a lock-free int");
std::atomic<int> g_endCause{0};
const int kOutputError = 0x10000;

// Whether SIGPIPE was ignored at start: a closed output then ends the run
// with a status, as writes only fail.
bool g_pipeIgnored = false;

void EndBy(int cause) {
  int none = 0;
  g_endCause.compare_exchange_strong(none, cause);
}

void WakeMain() {
  char byte = 0;
  // A full pipe wakes the reader already.
  ssize_t written = write(g_wakeWrite, &byte, 1);
  (void)written;
}

void OnEndSignal(int signo) {
  int saved = errno;
  EndBy(signo);
  WakeMain();
  errno = saved;
}

// Ignored from the start: SIGHUP under nohup, SIGINT for a job a script
// started in the background, SIGPIPE from a parent that ignores it.
bool IgnoredAtStart(int signo, bool* ignored) {
  struct sigaction before;
  if (sigaction(signo, nullptr, &before) != 0) return false;
  *ignored = before.sa_handler == SIG_IGN;
  return true;
}

bool CatchEndSignals() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  g_wakeRead = fds[0];
  g_wakeWrite = fds[1];
  for (int fd : fds) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  for (int signo : kStopSignals) sigaddset(&action.sa_mask, signo);
  sigaddset(&action.sa_mask, SIGPIPE);
  action.sa_flags = SA_RESTART;
  // A signal ignored from the start stays so.
  bool ignored;
  for (int signo : kStopSignals) {
    if (!IgnoredAtStart(signo, &ignored)) return false;
    if (!ignored && sigaction(signo, &action, nullptr) != 0) return false;
  }
  if (!IgnoredAtStart(SIGPIPE, &g_pipeIgnored)) return false;
  return g_pipeIgnored || sigaction(SIGPIPE, &action, nullptr) == 0;
}

// The stop signals are blocked but while the main thread waits for the end
// of the run, so the API's threads, which start blocking them, never take
// one, and one that comes while the API is created or released is taken
// once the scratch directory is gone. SIGPIPE is never blocked: it goes to
// the thread that wrote, often the API's printing a callback, and would
// stay pending there.
void BlockStopSignals(bool block) {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signo : kStopSignals) sigaddset(&signals, signo);
  pthread_sigmask(block ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

// A write to standard output failed with error (0 when not known): a
// reader that is gone counts as SIGPIPE, which its handler, when there is
// one, has taken already.
void OutputFailed(int error) {
  EndBy(error == EPIPE ? SIGPIPE : kOutputError + error);
  WakeMain();
}

// All the client prints goes through here, from the main thread and the
// API's: a failed write ends the run whichever thread it was on.
bool Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int written = vprintf(format, args);
  va_end(args);
  if (written >= 0) return true;
  OutputFailed(errno);
  return false;
}

// Standard output once nothing more is to go there: what is buffered goes
// out, and an error on the way, also one of the library's own log lines
// that stdio kept quiet, ends the run.
bool CloseOutput() {
  bool failedBefore = ferror(stdout) != 0;
  if (fclose(stdout) != 0) {
    OutputFailed(errno);
    return false;
  }
  if (failedBefore) OutputFailed(0);
  return !failedBefore;
}

// Names on standard error why standard output failed: its reader is gone
// (SIGPIPE, when ignored) or another error.
void SayOutputFailed(int cause) {
  if (cause == SIGPIPE) {
    fprintf(stderr, "%s: standard output closed\n", g_program);
    return;
  }
  int error = cause - kOutputError;
  fprintf(stderr, "%s: standard output: %s\n", g_program, error != 0 ? strerror(error) : "write error");
}

// Standard output is watched for a reader that is gone also while nothing
// is written, and when SIGPIPE is ignored; a pipe or socket then reports
// an error or a hang-up, a file, /dev/null or a terminal neither. It is
// never a closed descriptor, which poll would report at once, every time:
// one closed at start was opened on /dev/null. Such a report ends the run
// by SIGPIPE.
bool OutputLost(const pollfd& output) {
  if ((output.revents & (POLLERR | POLLHUP)) == 0) return false;
  EndBy(SIGPIPE);
  return true;
}

// Waits until the session is over, a stop signal came, standard output
// lost its reader or failed, or the seconds have passed; false when the
// time ran out.
bool WaitForTheEnd(int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (g_endCause.load() != 0) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[] = {{g_wakeRead, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    // An interrupted wait looks at the flag again.
    int ready = poll(fds, 2, static_cast<int>(left.count()) + 1);
    if (ready > 0 && (fds[0].revents != 0 || OutputLost(fds[1]))) return true;
  }
}

// A reader that went away while the API was released counts too.
void CheckOutput() {
  pollfd output = {STDOUT_FILENO, 0, 0};
  if (poll(&output, 1, 0) > 0) OutputLost(output);
}

const char* SignalName(int signo) {
  switch (signo) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
  }
  return "a signal";
}

// A directory for the counting files, in $TMPDIR or else /tmp; empty when
// it could not be made.
std::string MakeScratchDirectory() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/qbnc-sample-XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    fprintf(stderr, "%s: cannot make a directory %s: %s\n", g_program, pattern.c_str(), strerror(errno));
    return "";
  }
  return pattern;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  if (remove(path) != 0) fprintf(stderr, "%s: cannot remove %s: %s\n", g_program, path, strerror(errno));
  return 0;
}

// The directory and what the library put in it; the walk does not follow
// links out of it.
void RemoveScratchDirectory(const std::string& directory) {
  nftw(directory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

template <size_t N>
void Text(char (&target)[N], const char* text) {
  snprintf(target, N, "%s", text);
}

// A received text may fill its whole array, with no NUL after it: read it
// within the array's size only.
template <size_t N>
std::string Shown(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void PrintInfo(CQuarnQbncRspInfoField* info) {
  if (info != nullptr) Print(" ErrorID=%d ErrorMsg=\"%s\"", info->ErrorID, Shown(info->ErrorMsg).c_str());
}

bool Failed(CQuarnQbncRspInfoField* info) { return info != nullptr && info->ErrorID != 0; }

// Each step of the session is started from the callback of the one before;
// callbacks come on the API's thread and may make requests. TApi and TSpi
// are the user API and its callbacks, or the trader API and its callbacks:
// the session needs only what both have.
template <class TApi, class TSpi>
class CSampleSpi : public TSpi {
 public:
  CSampleSpi(TApi* api, const char* authCode) : m_pApi(api), m_strAuthCode(authCode) {}

  // True once the session has ended as it should; false while it runs and
  // after a step failed.
  bool Succeeded() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bFinished && m_bSucceeded;
  }

  void OnFrontConnected() override {
    Print("OnFrontConnected\n");
    CQuarnQbncReqAuthenticateField request;
    memset(&request, 0, sizeof(request));
    Text(request.BrokerID, "9999");
    Text(request.UserID, "demo");
    Text(request.UserProductInfo, "sample");
    Text(request.AuthCode, m_strAuthCode.c_str());
    Report("ReqAuthenticate", m_pApi->ReqAuthenticate(&request, ++m_nRequestId));
  }

  void OnFrontDisconnected(int reason) override { Print("OnFrontDisconnected reason=0x%x\n", reason); }

  void OnRspAuthenticate(CQuarnQbncRspAuthenticateField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                         bool isLast) override {
    Print("OnRspAuthenticate requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      Print(" BrokerID=%s UserID=%s", Shown(record->BrokerID).c_str(), Shown(record->UserID).c_str());
    PrintInfo(rspInfo);
    Print("\n");
    if (!isLast) return;
    if (Failed(rspInfo)) return Finish(false);
    CQuarnQbncReqUserLoginField request;
    memset(&request, 0, sizeof(request));
    Text(request.BrokerID, "9999");
    Text(request.UserID, "demo");
    Text(request.Password, "demo-password");
    Text(request.UserProductInfo, "sample");
    Report("ReqUserLogin", m_pApi->ReqUserLogin(&request, ++m_nRequestId));
  }

  void OnRspUserLogin(CQuarnQbncRspUserLoginField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                      bool isLast) override {
    Print("OnRspUserLogin requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      Print(" TradingDay=%s SessionID=%d SystemName=\"%s\"", Shown(record->TradingDay).c_str(), record->SessionID,
            Shown(record->SystemName).c_str());
    PrintInfo(rspInfo);
    Print("\n");
    if (!isLast) return;
    if (Failed(rspInfo) || record == nullptr) return Finish(false);
    m_nFrontID = record->FrontID;
    m_nSessionID = record->SessionID;
    Print("trading day %s\n", m_pApi->GetTradingDay());
    CQuarnQbncQryInstrumentField query;
    memset(&query, 0, sizeof(query));
    Report("ReqQryInstrument", m_pApi->ReqQryInstrument(&query, ++m_nRequestId));
  }

  void OnRspQryInstrument(CQuarnQbncInstrumentField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                          bool isLast) override {
    Print("OnRspQryInstrument requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) {
      Print(" InstrumentID=%s ExchangeID=%s PriceTick=%g", Shown(record->InstrumentID).c_str(),
            Shown(record->ExchangeID).c_str(), record->PriceTick);
      if (m_strInstrument.empty()) {
        m_strInstrument = Shown(record->InstrumentID);
        m_strExchange = Shown(record->ExchangeID);
      }
    }
    PrintInfo(rspInfo);
    Print("\n");
    if (!isLast) return;
    if (m_strInstrument.empty()) return Finish(false);
    // The query is asked again after every reconnection, but the order goes
    // once: a second one would be a second trade. A session after the
    // notice takes up the step that followed it.
    if (!m_bOrderSent) return SendOrder();
    if (m_bOrderNoticed) return OrderNoticed();
    // The order went out on a session that was lost before its notice came,
    // and without the private topic that notice is gone with the session:
    // the front's record of the order stands in for it, and when there is
    // none, the order never got there.
    CQuarnQbncQryOrderField query;
    memset(&query, 0, sizeof(query));
    Text(query.BrokerID, "9999");
    Text(query.InvestorID, "demo");
    Text(query.InstrumentID, m_strInstrument.c_str());
    Text(query.ExchangeID, m_strExchange.c_str());
    m_bOrderFound = false;
    Report("ReqQryOrder", m_pApi->ReqQryOrder(&query, ++m_nRequestId));
  }

  void OnRspQryOrder(CQuarnQbncOrderField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                     bool isLast) override {
    Print("OnRspQryOrder requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) {
      Print(" InstrumentID=%s OrderRef=%s FrontID=%d SessionID=%d OrderSysID=%s OrderStatus=%c",
            Shown(record->InstrumentID).c_str(), Shown(record->OrderRef).c_str(), record->FrontID,
            record->SessionID, Shown(record->OrderSysID).c_str(), record->OrderStatus);
      if (IsOurs(*record)) m_bOrderFound = true;
    }
    PrintInfo(rspInfo);
    Print("\n");
    if (Failed(rspInfo)) return Finish(false);
    if (!isLast) return;
    if (!m_bOrderFound) return SendOrder();
    m_bOrderNoticed = true;
    OrderNoticed();
  }

  void OnRspOrderInsert(CQuarnQbncInputOrderField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                        bool isLast) override {
    Print("OnRspOrderInsert requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      Print(" InstrumentID=%s OrderRef=%s LimitPrice=%g Volume=%d", Shown(record->InstrumentID).c_str(),
            Shown(record->OrderRef).c_str(), record->LimitPrice, record->VolumeTotalOriginal);
    PrintInfo(rspInfo);
    Print("\n");
    if (Failed(rspInfo)) Finish(false);
  }

  void OnRtnOrder(CQuarnQbncOrderField* record) override {
    Print("OnRtnOrder InstrumentID=%s OrderRef=%s OrderSysID=%s OrderStatus=%c StatusMsg=\"%s\"\n",
          Shown(record->InstrumentID).c_str(), Shown(record->OrderRef).c_str(), Shown(record->OrderSysID).c_str(),
          record->OrderStatus, Shown(record->StatusMsg).c_str());
    // Only this run's order is the one waited for.
    if (!IsOurs(*record)) return;
    m_bOrderNoticed = true;
    OrderNoticed();
  }

  void OnErrRtnOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField* rspInfo) override {
    Print("OnErrRtnOrderInsert");
    PrintInfo(rspInfo);
    Print("\n");
    Finish(false);
  }

  void OnRspError(CQuarnQbncRspInfoField* rspInfo, int requestId, bool isLast) override {
    Print("OnRspError requestId=%d isLast=%d", requestId, isLast);
    PrintInfo(rspInfo);
    Print("\n");
    Finish(false);
  }

 protected:
  // The step after the order notice: here the end of the session.
  virtual void OrderNoticed() { Finish(true); }

  void SendOrder() {
    CQuarnQbncInputOrderField order;
    memset(&order, 0, sizeof(order));
    Text(order.BrokerID, "9999");
    Text(order.InvestorID, "demo");
    Text(order.UserID, "demo");
    Text(order.InstrumentID, m_strInstrument.c_str());
    Text(order.ExchangeID, m_strExchange.c_str());
    Text(order.OrderRef, kOrderRef);
    order.OrderPriceType = '2';  // limit price
    order.Direction = '0';       // buy
    Text(order.CombOffsetFlag, "0");
    Text(order.CombHedgeFlag, "1");
    order.LimitPrice = 4321.5;
    order.VolumeTotalOriginal = 2;
    order.TimeCondition = '3';    // good for the day
    order.VolumeCondition = '1';  // any volume
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    order.ForceCloseReason = '0';
    int result = m_pApi->ReqOrderInsert(&order, ++m_nRequestId);
    m_bOrderSent = result == 0;
    m_nOrderFrontID = m_nFrontID;
    m_nOrderSessionID = m_nSessionID;
    Report("ReqOrderInsert", result);
  }

  // A front knows an order by the front and session that sent it and its
  // reference: another run's order of the day is not this one.
  bool IsOurs(const CQuarnQbncOrderField& order) const {
    return m_bOrderSent && order.FrontID == m_nOrderFrontID && order.SessionID == m_nOrderSessionID &&
           Shown(order.OrderRef) == kOrderRef;
  }

  void Report(const char* request, int result) {
    Print("%s requestId=%d -> %d\n", request, m_nRequestId, result);
    if (result != 0) Finish(false);
  }

  void Finish(bool succeeded) {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (m_bFinished) return;
      m_bFinished = true;
      m_bSucceeded = succeeded;
    }
    WakeMain();
  }

  TApi* m_pApi;
  std::string m_strAuthCode;
  std::string m_strInstrument;
  std::string m_strExchange;
  int m_nRequestId = 0;
  // This session's, and those of the session that sent the order.
  int m_nFrontID = 0;
  int m_nSessionID = 0;
  int m_nOrderFrontID = 0;
  int m_nOrderSessionID = 0;
  bool m_bOrderSent = false;
  bool m_bOrderNoticed = false;
  bool m_bOrderFound = false;

 private:
  static constexpr const char* kOrderRef = "1";
  std::mutex m_lock;
  bool m_bFinished = false;
  bool m_bSucceeded = false;
};

// The user API's session goes on after the order notice: it subscribes to
// the ordered instrument and ends after a few of its depth records.
class CUserSampleSpi : public CSampleSpi<CQuarnQbncUserApi, CQuarnQbncUserSpi> {
 public:
  using CSampleSpi::CSampleSpi;
  using CQuarnQbncUserSpi::OnRtnDepthMarketData;

  void OnRspSubMarketData(CQuarnQbncSpecificInstrumentField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                          bool isLast) override {
    Print("OnRspSubMarketData requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) Print(" InstrumentID=%s", Shown(record->InstrumentID).c_str());
    PrintInfo(rspInfo);
    Print("\n");
    if (Failed(rspInfo)) Finish(false);
  }

  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    Print(
        "OnRtnDepthMarketData InstrumentID=%s UpdateTime=%s.%03d LastPrice=%g Volume=%d HighestPrice=%g "
        "BidPrice1=%g BidVolume1=%d AskPrice1=%g AskVolume1=%d AskPrice5=%g\n",
        Shown(record->InstrumentID).c_str(), Shown(record->UpdateTime).c_str(), record->UpdateMillisec,
        record->LastPrice, record->Volume, record->HighestPrice, record->BidPrice1, record->BidVolume1,
        record->AskPrice1, record->AskVolume1, record->AskPrice5);
    if (m_strInstrument == Shown(record->InstrumentID) && ++m_nDepthRecords == kDepthRecords) Finish(true);
  }

 protected:
  void OrderNoticed() override {
    CQuarnQbncSpecificInstrumentField instrument;
    memset(&instrument, 0, sizeof(instrument));
    Text(instrument.InstrumentID, m_strInstrument.c_str());
    Text(instrument.ExchangeID, m_strExchange.c_str());
    // Sent at once; it takes no request id.
    int result = m_pApi->SubscribeMarketData(&instrument, 1);
    Print("SubscribeMarketData InstrumentID=%s -> %d\n", instrument.InstrumentID, result);
    if (result != 0) Finish(false);
  }

 private:
  static const int kDepthRecords = 3;
  int m_nDepthRecords = 0;
};

// Runs the session on api with spi, then releases it; true when it ended
// as it should.
template <class TApi, class TSpi>
bool RunSession(TApi* api, TSpi& spi, std::string location) {
  api->RegisterSpi(&spi);
  api->RegisterFront(&location[0]);
  api->Init();
  BlockStopSignals(false);
  bool ended = WaitForTheEnd(20);
  BlockStopSignals(true);
  if (!ended) Print("the session did not end within 20 seconds\n");
  api->RegisterSpi(nullptr);
  api->Release();
  return spi.Succeeded();
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else takes a descriptor: the wake pipe on descriptor 1
  // would be woken by the client's own output.
  if (!OpenClosedStandardDescriptors()) return 1;
  TCommandLine line;
  int status = 0;
  if (!ParseCommandLine(argc, argv, &line, &status)) {
    if (status != 0 || CloseOutput()) return status;
    SayOutputFailed(g_endCause.load());
    return 1;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (!CatchEndSignals()) {
    fprintf(stderr, "%s: cannot catch its signals: %s\n", g_program, strerror(errno));
    return 1;
  }
  BlockStopSignals(true);

  // The counting files go to a directory of their own.
  std::string directory = MakeScratchDirectory();
  if (directory.empty()) return 1;
  std::string flowPath = directory + "/";
  Print("counting files in %s\n", flowPath.c_str());

  bool succeeded;
  if (line.trader) {
    Print("trader API version %s\n", CQuarnQbncTraderApi::GetApiVersion());
    CQuarnQbncTraderApi* api = CQuarnQbncTraderApi::CreateQbncTraderApi(flowPath.c_str());
    CSampleSpi<CQuarnQbncTraderApi, CQuarnQbncTraderSpi> spi(api, line.authCode.c_str());
    succeeded = RunSession(api, spi, line.location);
  } else {
    Print("API version %s\n", CQuarnQbncUserApi::GetApiVersion());
    CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
    CUserSampleSpi spi(api, line.authCode.c_str());
    succeeded = RunSession(api, spi, line.location);
  }
  RemoveScratchDirectory(directory);

  // A stop signal that came while the API was released is taken here.
  BlockStopSignals(false);
  CheckOutput();
  int cause = g_endCause.load();
  bool outputOpen = true;
  if (cause == 0) {
    if (Print("released; %s\n", succeeded ? "done" : "FAILED")) {
      outputOpen = false;
      if (CloseOutput()) return succeeded ? 0 : 1;
    }
    // The last of the output failed: that is the end cause now, unless a
    // signal came just before.
    cause = g_endCause.load();
  }
  if (cause >= kOutputError) {
    SayOutputFailed(cause);
    return 1;
  }
  int endSignal = cause;
  if (endSignal == SIGPIPE) {
    // Nothing more goes to standard output: it is gone.
    if (g_pipeIgnored) {
      SayOutputFailed(SIGPIPE);
      return 1;
    }
  } else if (outputOpen) {
    Print("released; stopped by %s\n", SignalName(endSignal));
    fflush(stdout);
  }
  // Ends as the signal would have ended it, for the shell that waits.
  signal(endSignal, SIG_DFL);
  raise(endSignal);
  return 128 + endSignal;
}
