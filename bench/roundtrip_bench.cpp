// Request round trip: ReqOrderInsert through the library to the in-process
// test front on loopback and OnRspOrderInsert back to the callback, beside a
// raw TCP ping-pong of the same bytes each way on loopback. Prints the median
// and the 99th percentile of both and their ratios.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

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
const int kRoundTrips = 20000;

typedef std::chrono::steady_clock TClock;

struct TLatency {
  double median;  // microseconds
  double p99;
};
std::map<std::string, TLatency> g_latencies;

void Report(benchmark::State& state, const char* name, std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  TLatency latency = {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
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
    responses.fetch_add(1, std::memory_order_release);
  }
  std::atomic<bool> connected{false};
  std::atomic<int> responses{0};
};

// The front answers every order insert with the order and a response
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

// The request: one InputOrder field; the response: the same behind the
// response information.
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

void BM_LibraryRoundTrip(benchmark::State& state) {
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
    CRoundTripSpi spi;
    CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
    api->RegisterSpi(&spi);
    std::string location = front.Location();
    api->RegisterFront(&location[0]);
    api->Init();
    while (!spi.connected.load() || !front.WaitForAccepted(1, 1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    CQuarnQbncInputOrderField order;
    memset(&order, 0, sizeof(order));
    snprintf(order.BrokerID, sizeof(order.BrokerID), "9999");
    snprintf(order.InvestorID, sizeof(order.InvestorID), "bench");
    snprintf(order.InstrumentID, sizeof(order.InstrumentID), "qb2701");
    order.Direction = '0';
    order.LimitPrice = 4321.5;
    order.VolumeTotalOriginal = 1;

    int expected = 0;
    bool refused = false;
    auto roundTrip = [&]() -> bool {
      expected++;
      if (api->ReqOrderInsert(&order, expected) != 0) {
        refused = true;
        return false;
      }
      auto deadline = TClock::now() + std::chrono::seconds(5);
      while (spi.responses.load(std::memory_order_acquire) < expected) {
        if (TClock::now() > deadline) return false;
      }
      return true;
    };
    bool ok = true;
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
    if (!ok) state.SkipWithError(refused ? "ReqOrderInsert refused the request" : "an order insert was not answered");
  }
  std::string command = "rm -rf '" + std::string(directory) + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", directory);
  if (!samples.empty() && !state.error_occurred()) Report(state, "library", samples);
}
BENCHMARK(BM_LibraryRoundTrip)->Iterations(kRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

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
void BM_RawTcpPingPong(benchmark::State& state) {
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
  int client = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
    close(client);
    close(listener);
    state.SkipWithError("no loopback connection");
    return;
  }
  int server = accept(listener, nullptr, nullptr);
  close(listener);
  int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
  std::string request(RequestBytes(), 'q');
  std::string response(ResponseBytes(), 'r');
  std::thread peer([&] {
    std::string in(request.size(), '\0');
    while (ReadAll(server, &in[0], in.size()) && WriteAll(server, response.data(), response.size())) {
    }
  });
  std::string in(response.size(), '\0');
  auto roundTrip = [&] { return WriteAll(client, request.data(), request.size()) && ReadAll(client, &in[0], in.size()); };
  bool ok = true;
  for (int i = 0; i < kWarmUp && ok; i++) ok = roundTrip();
  std::vector<double> samples;
  samples.reserve(kRoundTrips);
  for (auto _ : state) {
    if (!ok) break;
    auto start = TClock::now();
    ok = roundTrip();
    samples.push_back(std::chrono::duration<double, std::micro>(TClock::now() - start).count());
  }
  shutdown(client, SHUT_RDWR);
  peer.join();
  close(client);
  close(server);
  if (!ok) {
    state.SkipWithError("the ping-pong broke off");
    return;
  }
  Report(state, "raw", samples);
}
BENCHMARK(BM_RawTcpPingPong)->Iterations(kRoundTrips)->UseRealTime()->Unit(benchmark::kMicrosecond);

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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  auto library = g_latencies.find("library");
  auto raw = g_latencies.find("raw");
  if (library != g_latencies.end() && raw != g_latencies.end() && raw->second.median > 0 && raw->second.p99 > 0) {
    printf("round trip of %zu bytes out, %zu back\n", RequestBytes(), ResponseBytes());
    printf("library: median %.1f us, p99 %.1f us\n", library->second.median, library->second.p99);
    printf("raw TCP: median %.1f us, p99 %.1f us\n", raw->second.median, raw->second.p99);
    printf("library / raw TCP: median %.2fx (goal: within 1.5x), p99 %.2fx\n", library->second.median / raw->second.median,
           library->second.p99 / raw->second.p99);
  }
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
