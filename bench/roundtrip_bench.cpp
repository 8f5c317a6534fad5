// Request round trip: ReqOrderInsert through the library to the in-process
// test front on loopback and OnRspOrderInsert back to the callback, against
// a raw TCP ping-pong of the same bytes each way on loopback. Each pair is
// measured in one run, round by round (or batch by batch) in turn, so that
// a change of load on the machine moves both alike; each run prints the
// median and the 99th percentile of both, their ratios, and how often the
// two ends of each ran on one CPU (where the scheduler puts the threads
// moves the times more than anything else); the program ends with the
// minimum, median and maximum over the runs.
//
// The application waits for its answer in one of two ways, and each pair
// compares rounds that wait alike: spinning for a while before it sleeps
// (on the callback's counter, or on non-blocking reads of the socket), or
// sleeping at once (on a condition variable, or in a blocking read). The
// reacting pair sends the next order from inside OnRspOrderInsert, as an
// application reacting to its answers does, against a raw client that
// waits for each answer in poll, as the library's reactor does.
//
// The front serves the library lean (blocking reads, nothing recorded, the
// answer prepared once and only renumbered), as the raw peer does: what is
// compared is the library's work, not the fixture's.
//
// With --count=N the program makes N reacting rounds and exits, and with
// --count-raw=N N rounds of the raw ping-pong that waits in poll: under
// valgrind --tool=callgrind the difference of two such runs gives the
// instructions a round costs in the whole process (scripts/instructions.sh).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "QuarnQbncUserApi.h"
#include "qbncprotocol/QBNCPackage.h"
#include "qbndata/QbnData.h"
#include "sslnetwork/SslNetworkFactory.h"
#include "support/TestCertificates.h"
#include "support/TestFront.h"
#include "support/TlsPeer.h"

using namespace ZVKGlobal;

namespace {

const int kWarmUp = 2000;
const int kRoundTrips = 20000;  // of each kind, per run
const int kRuns = 3;
// A waiting application spins this long for its answer before it sleeps,
// so that a busy machine does not starve the threads that do the work.
const std::chrono::microseconds kSpin(200);

typedef std::chrono::steady_clock TClock;

struct TLatency {
  double median;  // microseconds
  double p99;
};

struct TRun {
  TLatency library;
  TLatency raw;
  // Share of the rounds whose two ends ran on one CPU.
  double librarySameCpu;
  double rawSameCpu;
};
// How the application waits for its answer: the two ways of an application
// thread, and the reacting rounds (paired with a raw client waiting in poll).
enum TWait { kSpinThenSleep, kSleep, kReact, kPairs };
const int kWaits = kReact;  // the ways of an application thread
const char* const kPairNames[kPairs] = {"the application spins, then sleeps", "the application sleeps at once",
                                        "the application reacts from inside OnRspOrderInsert; the raw client waits in poll"};
std::vector<TRun> g_runs[kPairs];

// Reacting rounds are measured in batches, the pair's turns alternating.
const int kReactBatch = 50;

// The CPU a thread runs on, sampled at each round's end on both ends.
int CurrentCpu() { return sched_getcpu(); }

TLatency Measure(std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  return TLatency{samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

// The TLS rows, each measured on its own.
std::map<std::string, TLatency> g_latencies;

void Report(benchmark::State& state, const char* name, std::vector<double>& samples) {
  TLatency latency = Measure(samples);
  g_latencies[name] = latency;
  state.counters["median_us"] = latency.median;
  state.counters["p99_us"] = latency.p99;
}

// Bytes of a package on the wire: frame header, compression header, package header, body.
size_t WireBytes(size_t body) { return 4 + 2 + QBNCHLEN + body; }

class CRoundTripSpi : public CQuarnQbncUserSpi {
 public:
  void OnFrontConnected() override { connected.store(true); }
  void OnRspOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField*, int, bool) override {
    int answered = responses.fetch_add(1) + 1;
    if (m_nReactLeft.load(std::memory_order_acquire) > 0) {
      React(answered);
      return;
    }
    if (sleeping.load()) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_answered.notify_one();
    }
  }

  // Reacting rounds: the order is sent here once, and then from inside each
  // answer's callback until rounds answers have come. Each round from the
  // second on is timed, from just before its order is sent to the start of
  // its answer's callback, with the CPUs of the two ends when samples is
  // given. False when a request was refused or the deadline passed.
  bool RunReacting(CQuarnQbncUserApi* api, CQuarnQbncInputOrderField* order, int rounds,
                   std::vector<double>* samples, const std::atomic<int>* frontCpu, int* sameCpu) {
    m_pApi = api;
    m_pOrder = order;
    m_pSamples = samples;
    m_pFrontCpu = frontCpu;
    m_nSameCpu = 0;
    m_bTimed = false;
    m_bReactFailed = false;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_bReactDone = false;
    }
    m_nReactLeft.store(rounds, std::memory_order_release);
    if (api->ReqOrderInsert(order, responses.load() + 1) != 0) {
      m_nReactLeft.store(0);
      return false;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    bool done = m_answered.wait_for(guard, std::chrono::seconds(30), [&] { return m_bReactDone; });
    if (sameCpu != nullptr) *sameCpu = m_nSameCpu;
    return done && !m_bReactFailed;
  }
  // Until expected responses have come; false at the deadline.
  bool WaitFor(int expected, TClock::time_point deadline, TWait wait) {
    TClock::time_point spinUntil = TClock::now() + kSpin;
    while (wait == kSpinThenSleep) {
      for (int i = 0; i < 64; i++) {
        if (responses.load() >= expected) return true;
      }
      if (TClock::now() > spinUntil) break;
    }
    std::unique_lock<std::mutex> guard(m_lock);
    sleeping.store(true);
    bool done = m_answered.wait_until(guard, deadline, [&] { return responses.load() >= expected; });
    sleeping.store(false);
    return done;
  }

  std::atomic<bool> connected{false};
  std::atomic<int> responses{0};
  std::atomic<bool> sleeping{false};

 private:
  // On the API thread, in the callback of the answer numbered answered.
  void React(int answered) {
    if (m_bTimed && m_pSamples != nullptr) {
      m_pSamples->push_back(std::chrono::duration<double, std::micro>(TClock::now() - m_sent).count());
      if (CurrentCpu() == m_pFrontCpu->load(std::memory_order_relaxed)) m_nSameCpu++;
    }
    if (m_nReactLeft.fetch_sub(1, std::memory_order_acq_rel) > 1) {
      m_bTimed = true;
      if (m_pSamples != nullptr) m_sent = TClock::now();
      if (m_pApi->ReqOrderInsert(m_pOrder, answered + 1) == 0) return;
      m_bReactFailed = true;
      m_nReactLeft.store(0);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_bReactDone = true;
    m_answered.notify_one();
  }

  std::mutex m_lock;
  std::condition_variable m_answered;
  // The reacting rounds; set before the first order is sent.
  std::atomic<int> m_nReactLeft{0};
  CQuarnQbncUserApi* m_pApi = nullptr;
  CQuarnQbncInputOrderField* m_pOrder = nullptr;
  std::vector<double>* m_pSamples = nullptr;
  const std::atomic<int>* m_pFrontCpu = nullptr;
  int m_nSameCpu = 0;
  bool m_bTimed = false;
  bool m_bReactFailed = false;
  bool m_bReactDone = false;  // under m_lock
  TClock::time_point m_sent;
};

// The front's answer to an order insert: the order behind a response
// information record, numbered on the dialog series.
std::string OrderInsertAnswer(const front::TPackage& request, uint32_t number) {
  CQBNRspInfoField info;
  memset(&info, 0, sizeof(info));
  std::string infoStream(static_cast<size_t>(CQBNRspInfoField::m_Describe.StreamSize), '\0');
  CQBNRspInfoField::m_Describe.StructToStream(reinterpret_cast<char*>(&info), &infoStream[0]);
  front::TPackage answer;
  answer.series = 1;
  answer.number = number;
  answer.tid = 0x4001;
  answer.requestId = request.requestId;
  answer.body = front::Field(CQBNRspInfoField::m_Describe.FieldID, infoStream) + request.body;
  return front::DataFrame(answer);
}

// The request: one InputOrder field.
front::TPackage OrderInsertRequest() {
  front::TPackage request;
  request.series = 1;
  request.tid = 0x4000;
  request.body = front::Field(CQBNInputOrderField::m_Describe.FieldID,
                              std::string(static_cast<size_t>(CQBNInputOrderField::m_Describe.StreamSize), '\0'));
  return request;
}

size_t RequestBytes() { return WireBytes(OrderInsertRequest().body.size()); }
size_t ResponseBytes() { return OrderInsertAnswer(OrderInsertRequest(), 1).size(); }

// Whole words: the front's share of a round stays small.
void PutBig32(char* at, uint32_t value) {
  uint32_t big = htonl(value);
  memcpy(at, &big, sizeof(big));
}

uint32_t GetBig32(const char* at) {
  uint32_t big;
  memcpy(&big, at, sizeof(big));
  return ntohl(big);
}

// The front side of the library's rounds: the answer frame is made from
// the first order insert and then only given its number and request id.
class CLeanAnswer {
 public:
  void Answer(const char* package, size_t length, std::string& reply) {
    if (length < QBNCHLEN || GetBig32(package + 4) != 0x4000) return;
    uint32_t requestId = GetBig32(package + 16);
    if (m_frame.empty()) {
      front::TPackage request;
      request.requestId = requestId;
      request.body.assign(package + QBNCHLEN, length - QBNCHLEN);
      m_frame = OrderInsertAnswer(request, 1);
    }
    ++m_number;
    // Frame header 4, compression header 2, then the package header:
    // number at 8, request id at 16.
    PutBig32(&m_frame[6 + 8], m_number);
    PutBig32(&m_frame[6 + 16], requestId);
    reply.append(m_frame);
    if (sampleCpu) cpu.store(CurrentCpu(), std::memory_order_relaxed);
  }

  // Where the front's thread answered last, when sampled.
  bool sampleCpu = true;
  std::atomic<int> cpu{-1};

 private:
  std::string m_frame;
  uint32_t m_number = 0;
};

class CLibraryRounds {
 public:
  explicit CLibraryRounds(const std::string& flowPath, bool sampleCpu = true) {
    m_answer.sampleCpu = sampleCpu;
    m_front.SetLeanAnswerer([this](const char* package, size_t length, std::string& reply) {
      m_answer.Answer(package, length, reply);
    });
    m_api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
    m_api->RegisterSpi(&m_spi);
    std::string location = m_front.Location();
    m_api->RegisterFront(&location[0]);
    m_api->Init();
    memset(&m_order, 0, sizeof(m_order));
    snprintf(m_order.BrokerID, sizeof(m_order.BrokerID), "9999");
    snprintf(m_order.InvestorID, sizeof(m_order.InvestorID), "bench");
    snprintf(m_order.InstrumentID, sizeof(m_order.InstrumentID), "qb2701");
    m_order.Direction = '0';
    m_order.LimitPrice = 4321.5;
    m_order.VolumeTotalOriginal = 1;
  }
  ~CLibraryRounds() {
    m_api->RegisterSpi(nullptr);
    m_api->Release();
  }
  bool WaitConnected() {
    auto deadline = TClock::now() + std::chrono::seconds(10);
    while (!m_spi.connected.load() || !m_front.WaitForAccepted(1, 1)) {
      if (TClock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool Round(TWait wait) {
    m_nExpected++;
    if (m_api->ReqOrderInsert(&m_order, m_nExpected) != 0) {
      error = "ReqOrderInsert refused the request";
      return false;
    }
    if (!m_spi.WaitFor(m_nExpected, TClock::now() + std::chrono::seconds(5), wait)) {
      error = "an order insert was not answered";
      return false;
    }
    if (CurrentCpu() == m_answer.cpu.load(std::memory_order_relaxed)) sameCpu[wait]++;
    return true;
  }
  // A batch of reacting rounds; rounds - 1 of them timed into samples when given.
  bool React(int rounds, std::vector<double>* samples) {
    int same = 0;
    if (!m_spi.RunReacting(m_api, &m_order, rounds, samples, &m_answer.cpu, &same)) {
      error = "a reacting order insert was refused or not answered";
      return false;
    }
    m_nExpected = m_spi.responses.load();
    sameCpu[kReact] += same;
    return true;
  }

  const char* error = nullptr;
  int sameCpu[kPairs] = {0, 0, 0};  // rounds whose two ends ran on one CPU

 private:
  CTestFront m_front;
  CLeanAnswer m_answer;
  CRoundTripSpi m_spi;
  CQuarnQbncUserApi* m_api = nullptr;
  CQuarnQbncInputOrderField m_order;
  int m_nExpected = 0;
};

bool ReadAll(int fd, char* buffer, size_t length) {
  while (length > 0) {
    ssize_t n = recv(fd, buffer, length, 0);
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* buffer, size_t length) {
  while (length > 0) {
    ssize_t n = send(fd, buffer, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// The same bytes each way over a loopback TCP connection: a request of the
// order insert's size out, an answer of the response's size back, one
// thread at each end.
class CRawRounds {
 public:
  explicit CRawRounds(bool sampleCpu = true)
      : m_request(RequestBytes(), 'q'),
        m_response(ResponseBytes(), 'r'),
        m_in(m_response.size(), '\0'),
        m_bSampleCpu(sampleCpu) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener, 1) == 0 && getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length) == 0) {
      m_client = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(m_client, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) == 0) {
        m_server = accept(listener, nullptr, nullptr);
      }
    }
    close(listener);
    if (m_server < 0) return;
    int on = 1;
    setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    setsockopt(m_server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    m_peer = std::thread([this] {
      std::string in(m_request.size(), '\0');
      while (ReadAll(m_server, &in[0], in.size())) {
        if (m_bSampleCpu) m_nPeerCpu.store(CurrentCpu(), std::memory_order_relaxed);
        if (!WriteAll(m_server, m_response.data(), m_response.size())) break;
      }
    });
  }
  ~CRawRounds() {
    if (m_client >= 0) shutdown(m_client, SHUT_RDWR);
    if (m_peer.joinable()) m_peer.join();
    if (m_client >= 0) close(m_client);
    if (m_server >= 0) close(m_server);
  }
  bool Connected() const { return m_server >= 0; }
  bool Round(TWait wait) {
    if (!RoundTrip(wait)) return false;
    if (m_bSampleCpu && CurrentCpu() == m_nPeerCpu.load(std::memory_order_relaxed)) sameCpu[wait]++;
    return true;
  }

  int sameCpu[kPairs] = {0, 0, 0};  // rounds whose two ends ran on one CPU

 private:
  bool RoundTrip(TWait wait) {
    if (!WriteAll(m_client, m_request.data(), m_request.size())) return false;
    size_t have = 0;
    if (wait == kReact) {
      // As a reactor waits: in poll, then a non-blocking read of what came.
      while (have < m_in.size()) {
        struct pollfd in = {m_client, POLLIN, 0};
        if (poll(&in, 1, 5000) <= 0) return false;
        ssize_t n = recv(m_client, &m_in[have], m_in.size() - have, MSG_DONTWAIT);
        if (n > 0) {
          have += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          return false;
        }
      }
      return true;
    }
    if (wait == kSpinThenSleep) {
      TClock::time_point spinUntil = TClock::now() + kSpin;
      while (have < m_in.size() && TClock::now() <= spinUntil) {
        ssize_t n = recv(m_client, &m_in[have], m_in.size() - have, MSG_DONTWAIT);
        if (n > 0) {
          have += static_cast<size_t>(n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
          return false;
        }
      }
    }
    return ReadAll(m_client, &m_in[have], m_in.size() - have);
  }

  std::string m_request;
  std::string m_response;
  std::string m_in;
  bool m_bSampleCpu;
  std::atomic<int> m_nPeerCpu{-1};  // where the peer answered last
  int m_client = -1;
  int m_server = -1;
  std::thread m_peer;
};

double Micros(TClock::time_point start) {
  return std::chrono::duration<double, std::micro>(TClock::now() - start).count();
}

// Keeps one run's figures of a pair and shows them as counters.
void RecordRun(benchmark::State& state, TWait pair, std::vector<double>& library, std::vector<double>& raw,
               int librarySame, int rawSame) {
  TRun run{Measure(library), Measure(raw), static_cast<double>(librarySame) / static_cast<double>(library.size()),
           static_cast<double>(rawSame) / static_cast<double>(raw.size())};
  g_runs[pair].push_back(run);
  const char* const prefix[kPairs] = {"spin_", "sleep_", "react_"};
  std::string p = prefix[pair];
  state.counters[p + "lib_median_us"] = run.library.median;
  state.counters[p + "lib_p99_us"] = run.library.p99;
  state.counters[p + "raw_median_us"] = run.raw.median;
  state.counters[p + "raw_p99_us"] = run.raw.p99;
  state.counters[p + "median_ratio"] = run.library.median / run.raw.median;
  state.counters[p + "p99_ratio"] = run.library.p99 / run.raw.p99;
  state.counters[p + "lib_same_cpu"] = run.librarySameCpu;
  state.counters[p + "raw_same_cpu"] = run.rawSameCpu;
}

// Removes a benchmark's temporary directory.
void RemoveDirectory(const char* directory) {
  std::string command = "rm -rf '" + std::string(directory) + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", directory);
}

// One iteration: a library round and a raw round of each way of waiting,
// the four in an order that turns by one every iteration.
void BM_RoundTripLibraryAgainstRaw(benchmark::State& state) {
  char directory[] = "/tmp/qbnc-roundtrip-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::vector<double> library[kWaits];
  std::vector<double> raw[kWaits];
  for (int w = 0; w < kWaits; w++) {
    library[w].reserve(kRoundTrips);
    raw[w].reserve(kRoundTrips);
  }
  const char* error = nullptr;
  int librarySame[kWaits] = {0, 0};
  int rawSame[kWaits] = {0, 0};
  {
    CLibraryRounds libraryRounds(std::string(directory) + "/");
    CRawRounds rawRounds;
    if (!rawRounds.Connected()) error = "no loopback connection";
    if (error == nullptr && !libraryRounds.WaitConnected()) error = "the library did not connect";
    for (int i = 0; i < kWarmUp && error == nullptr; i++) {
      TWait wait = static_cast<TWait>(i % kWaits);
      if (!libraryRounds.Round(wait)) error = libraryRounds.error;
      if (error == nullptr && !rawRounds.Round(wait)) error = "the ping-pong broke off";
    }
    // The warm-up's rounds are not counted.
    for (int w = 0; w < kWaits; w++) {
      librarySame[w] = -libraryRounds.sameCpu[w];
      rawSame[w] = -rawRounds.sameCpu[w];
    }
    // Even kinds are library rounds, odd ones raw rounds; kind / 2 is the
    // way of waiting.
    const int kKinds = 2 * kWaits;
    int first = 0;
    for (auto _ : state) {
      if (error != nullptr) break;
      for (int k = 0; k < kKinds && error == nullptr; k++) {
        int kind = (first + k) % kKinds;
        TWait wait = static_cast<TWait>(kind / 2);
        auto start = TClock::now();
        if (kind % 2 == 0) {
          if (!libraryRounds.Round(wait)) error = libraryRounds.error;
          library[wait].push_back(Micros(start));
        } else {
          if (!rawRounds.Round(wait)) error = "the ping-pong broke off";
          raw[wait].push_back(Micros(start));
        }
      }
      first = (first + 1) % kKinds;
    }
    for (int w = 0; w < kWaits; w++) {
      librarySame[w] += libraryRounds.sameCpu[w];
      rawSame[w] += rawRounds.sameCpu[w];
    }
  }
  RemoveDirectory(directory);
  if (error != nullptr) {
    state.SkipWithError(error);
    return;
  }
  for (int w = 0; w < kWaits; w++) {
    RecordRun(state, static_cast<TWait>(w), library[w], raw[w], librarySame[w], rawSame[w]);
  }
}
BENCHMARK(BM_RoundTripLibraryAgainstRaw)
    ->Iterations(kRoundTrips)
    ->Repetitions(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The reacting pair: batches of reacting rounds, the next order sent from
// inside OnRspOrderInsert on the API thread, in turn with batches of the
// raw ping-pong whose client waits in poll; one iteration is one batch of
// each, the first of the two alternating.
void BM_ReactingRoundTrip(benchmark::State& state) {
  char directory[] = "/tmp/qbnc-roundtrip-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::vector<double> library;
  std::vector<double> raw;
  library.reserve(static_cast<size_t>(kRoundTrips));
  raw.reserve(static_cast<size_t>(kRoundTrips));
  const char* error = nullptr;
  int librarySame = 0;
  int rawSame = 0;
  {
    CLibraryRounds libraryRounds(std::string(directory) + "/");
    CRawRounds rawRounds;
    if (!rawRounds.Connected()) error = "no loopback connection";
    if (error == nullptr && !libraryRounds.WaitConnected()) error = "the library did not connect";
    for (int i = 0; i < kWarmUp / kReactBatch && error == nullptr; i++) {
      if (!libraryRounds.React(kReactBatch, nullptr)) error = libraryRounds.error;
      for (int k = 0; k < kReactBatch && error == nullptr; k++) {
        if (!rawRounds.Round(kReact)) error = "the ping-pong broke off";
      }
    }
    int librarySameBefore = libraryRounds.sameCpu[kReact];
    int rawSameBefore = rawRounds.sameCpu[kReact];
    bool libraryFirst = true;
    for (auto _ : state) {
      if (error != nullptr) break;
      for (int turn = 0; turn < 2 && error == nullptr; turn++) {
        if ((turn == 0) == libraryFirst) {
          // kReactBatch + 1 rounds: the first, sent from here, is not timed.
          if (!libraryRounds.React(kReactBatch + 1, &library)) error = libraryRounds.error;
        } else {
          for (int k = 0; k < kReactBatch && error == nullptr; k++) {
            auto start = TClock::now();
            if (!rawRounds.Round(kReact)) error = "the ping-pong broke off";
            raw.push_back(Micros(start));
          }
        }
      }
      libraryFirst = !libraryFirst;
    }
    librarySame = libraryRounds.sameCpu[kReact] - librarySameBefore;
    rawSame = rawRounds.sameCpu[kReact] - rawSameBefore;
  }
  RemoveDirectory(directory);
  if (error != nullptr) {
    state.SkipWithError(error);
    return;
  }
  RecordRun(state, kReact, library, raw, librarySame, rawSame);
}
BENCHMARK(BM_ReactingRoundTrip)
    ->Iterations(kRoundTrips / kReactBatch)
    ->Repetitions(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// Minimum, median and maximum of one figure over the runs.
template <typename TFigure>
void PrintSpread(const std::vector<TRun>& runs, const char* name, TFigure figure, const char* unit) {
  std::vector<double> values;
  for (const TRun& run : runs) values.push_back(figure(run));
  std::sort(values.begin(), values.end());
  printf("  %-22s min %7.2f%s  median %7.2f%s  max %7.2f%s\n", name, values.front(), unit, values[values.size() / 2],
         unit, values.back(), unit);
}

// The TLS row: the same order insert over TLS, through an in-process TLS
// relay in front of the test front, beside a TLS ping-pong of the same
// bytes through the same relay to a plain echoing peer. Both pay the
// relay's hop; the ratio is the library's share.
struct TTlsBench {
  CTestCertificates certs;
  bool trusted = certs.Ok() && CSslNetworkFactory::m_instance.SetTrustFile(certs.CaFile().c_str());
  ~TTlsBench() { CSslNetworkFactory::m_instance.SetTrustFile(nullptr); }
};

void BM_LibraryTlsRoundTrip(benchmark::State& state) {
  TTlsBench tls;
  if (!tls.trusted) {
    state.SkipWithError("no test certificates");
    return;
  }
  char directory[] = "/tmp/qbnc-roundtrip-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  std::string flowPath = std::string(directory) + "/";
  std::vector<double> samples;
  {
    CTestFront front;
    uint32_t number = 0;
    front.SetPackageHandler([&number](CTestFront& f, const front::TPackage& request) {
      if (request.tid != 0x4000) return;
      f.Send(OrderInsertAnswer(request, ++number));
    });
    CTlsRelay relay(tls.certs.Trusted(), front.GetPort());
    CRoundTripSpi spi;
    CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
    api->RegisterSpi(&spi);
    std::string location = relay.Location("localhost");
    api->RegisterFront(&location[0]);
    api->Init();
    auto connectDeadline = TClock::now() + std::chrono::seconds(10);
    while ((!spi.connected.load() || !front.WaitForAccepted(1, 1)) && TClock::now() < connectDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    CQuarnQbncInputOrderField order;
    memset(&order, 0, sizeof(order));
    snprintf(order.BrokerID, sizeof(order.BrokerID), "9999");
    snprintf(order.InvestorID, sizeof(order.InvestorID), "bench");
    snprintf(order.InstrumentID, sizeof(order.InstrumentID), "qb2701");
    order.Direction = '0';
    order.LimitPrice = 4321.5;
    order.VolumeTotalOriginal = 1;

    int expected = 0;
    auto roundTrip = [&]() -> bool {
      expected++;
      if (api->ReqOrderInsert(&order, expected) != 0) return false;
      auto deadline = TClock::now() + std::chrono::seconds(5);
      while (spi.responses.load(std::memory_order_acquire) < expected) {
        if (TClock::now() > deadline) return false;
      }
      return true;
    };
    bool ok = spi.connected.load();
    for (int i = 0; i < kWarmUp && ok; i++) ok = roundTrip();
    samples.reserve(kRoundTrips);
    for (auto _ : state) {
      if (!ok) break;
      auto start = TClock::now();
      ok = roundTrip();
      samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    api->RegisterSpi(nullptr);
    api->Release();
    if (!ok) state.SkipWithError("an order insert over TLS was not answered");
  }
  std::string command = "rm -rf '" + std::string(directory) + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", directory);
  if (!samples.empty() && !state.error_occurred()) Report(state, "library tls", samples);
}
BENCHMARK(BM_LibraryTlsRoundTrip)->Iterations(kRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

bool TlsWriteAll(SSL* ssl, const char* buffer, size_t length) {
  while (length > 0) {
    int n = SSL_write(ssl, buffer, static_cast<int>(length));
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool TlsReadAll(SSL* ssl, char* buffer, size_t length) {
  while (length > 0) {
    int n = SSL_read(ssl, buffer, static_cast<int>(length));
    if (n <= 0) return false;
    buffer += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

void BM_RawTlsPingPong(benchmark::State& state) {
  TTlsBench tls;
  if (!tls.trusted) {
    state.SkipWithError("no test certificates");
    return;
  }
  // The plain peer behind the relay answers each request.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<struct sockaddr*>(&address), &length) != 0) {
    close(listener);
    state.SkipWithError("no loopback listener");
    return;
  }
  std::string request(RequestBytes(), 'q');
  std::string response(ResponseBytes(), 'r');
  std::thread peer([&] {
    int server = accept(listener, nullptr, nullptr);
    int on = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::string in(request.size(), '\0');
    while (ReadAll(server, &in[0], in.size()) && WriteAll(server, response.data(), response.size())) {
    }
    close(server);
  });
  bool ok = false;
  std::vector<double> samples;
  {
    CTlsRelay relay(tls.certs.Trusted(), ntohs(address.sin_port));
    SSL_CTX* context = CSslNetworkFactory::m_instance.AcquireContext();
    SSL* ssl = SSL_new(context);
    int client = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in relayAddress = address;
    relayAddress.sin_port = htons(static_cast<unsigned short>(relay.GetPort()));
    int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    SSL_set_tlsext_host_name(ssl, "localhost");
    SSL_set1_host(ssl, "localhost");
    ok = connect(client, reinterpret_cast<struct sockaddr*>(&relayAddress), sizeof(relayAddress)) == 0 &&
         SSL_set_fd(ssl, client) == 1 && SSL_connect(ssl) == 1;
    std::string in(response.size(), '\0');
    auto roundTrip = [&] {
      return TlsWriteAll(ssl, request.data(), request.size()) && TlsReadAll(ssl, &in[0], in.size());
    };
    for (int i = 0; i < kWarmUp && ok; i++) ok = roundTrip();
    samples.reserve(kRoundTrips);
    for (auto _ : state) {
      if (!ok) break;
      auto start = TClock::now();
      ok = roundTrip();
      samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
    SSL_CTX_free(context);
    close(client);
  }
  // The relay has closed its side to the peer by now.
  peer.join();
  close(listener);
  if (!ok) {
    state.SkipWithError("the TLS ping-pong broke off");
    return;
  }
  Report(state, "raw tls", samples);
}
BENCHMARK(BM_RawTlsPingPong)->Iterations(kRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The counting runs: rounds after a warm-up, nothing timed or sampled.
// Under callgrind the counts of the rounds alone are dumped as part
// "rounds" (the counts are zeroed after the warm-up).
int CountRounds(bool library, int rounds) {
  const int kCountWarmUp = 200;
  if (!library) {
    CRawRounds rawRounds(false);
    if (!rawRounds.Connected()) return 1;
    for (int i = 0; i < kCountWarmUp; i++) {
      if (!rawRounds.Round(kReact)) return 1;
    }
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < rounds; i++) {
      if (!rawRounds.Round(kReact)) return 1;
    }
    CALLGRIND_DUMP_STATS_AT("rounds");
    printf("%d raw rounds waiting in poll\n", rounds);
    return 0;
  }
  char directory[] = "/tmp/qbnc-roundtrip-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  const char* error = nullptr;
  {
    CLibraryRounds libraryRounds(std::string(directory) + "/", false);
    if (!libraryRounds.WaitConnected()) error = "the library did not connect";
    if (error == nullptr && !libraryRounds.React(kCountWarmUp, nullptr)) error = libraryRounds.error;
    CALLGRIND_ZERO_STATS;
    if (error == nullptr && !libraryRounds.React(rounds, nullptr)) error = libraryRounds.error;
    CALLGRIND_DUMP_STATS_AT("rounds");
  }
  RemoveDirectory(directory);
  if (error != nullptr) {
    fprintf(stderr, "%s\n", error);
    return 1;
  }
  printf("%d reacting rounds\n", rounds);
  return 0;
}

void PrintPair(TWait pair) {
  const std::vector<TRun>& runs = g_runs[pair];
  if (runs.empty()) return;
  printf("%s\n", kPairNames[pair]);
  for (size_t i = 0; i < runs.size(); i++) {
    const TRun& r = runs[i];
    printf("run %zu: library median %.1f us, p99 %.1f us; raw TCP median %.1f us, p99 %.1f us; "
           "ratios median %.2fx, p99 %.2fx; one CPU: library %.0f%%, raw %.0f%% of rounds\n",
           i + 1, r.library.median, r.library.p99, r.raw.median, r.raw.p99, r.library.median / r.raw.median,
           r.library.p99 / r.raw.p99, 100 * r.librarySameCpu, 100 * r.rawSameCpu);
  }
  printf("over %zu runs:\n", runs.size());
  PrintSpread(runs, "library median", [](const TRun& r) { return r.library.median; }, " us");
  PrintSpread(runs, "library p99", [](const TRun& r) { return r.library.p99; }, " us");
  PrintSpread(runs, "raw TCP median", [](const TRun& r) { return r.raw.median; }, " us");
  PrintSpread(runs, "raw TCP p99", [](const TRun& r) { return r.raw.p99; }, " us");
  PrintSpread(runs, "median ratio", [](const TRun& r) { return r.library.median / r.raw.median; }, "x");
  PrintSpread(runs, "p99 ratio", [](const TRun& r) { return r.library.p99 / r.raw.p99; }, "x");
  PrintSpread(runs, "library on one CPU", [](const TRun& r) { return 100 * r.librarySameCpu; }, "%");
  PrintSpread(runs, "raw on one CPU", [](const TRun& r) { return 100 * r.rawSameCpu; }, "%");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (strncmp(argv[i], "--count=", 8) == 0) return CountRounds(true, atoi(argv[i] + 8));
    if (strncmp(argv[i], "--count-raw=", 12) == 0) return CountRounds(false, atoi(argv[i] + 12));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (!g_runs[kSpinThenSleep].empty() || !g_runs[kReact].empty()) {
    printf("round trip of %zu bytes out, %zu back, %d rounds of each kind per run, interleaved; "
           "\"one CPU\": the two ends of a round (the application's thread and the front's, the client and "
           "the peer) ran on one CPU as its answer was read\n",
           RequestBytes(), ResponseBytes(), kRoundTrips);
  }
  for (int pair = 0; pair < kPairs; pair++) PrintPair(static_cast<TWait>(pair));
  if (!g_runs[kReact].empty()) printf("goals of the reacting pair: median ratio within 1.2x, p99 ratio within 2x\n");
  auto libraryTls = g_latencies.find("library tls");
  auto rawTls = g_latencies.find("raw tls");
  if (libraryTls != g_latencies.end() && rawTls != g_latencies.end() && rawTls->second.median > 0 &&
      rawTls->second.p99 > 0) {
    printf("library over TLS: median %.1f us, p99 %.1f us\n", libraryTls->second.median, libraryTls->second.p99);
    printf("raw TLS: median %.1f us, p99 %.1f us\n", rawTls->second.median, rawTls->second.p99);
    printf("library / raw TLS: median %.2fx, p99 %.2fx\n", libraryTls->second.median / rawTls->second.median,
           libraryTls->second.p99 / rawTls->second.p99);
  }
  benchmark::Shutdown();
  return 0;
}
