// Depth market data through the whole receive path of an API object, in
// process on one core: XMP frames, the compression header, the package, the
// dispatch, the depth cache and the callback. Beside it a hand-written loop
// over the same bytes that checks the headers, byte-swaps the record into a
// struct and calls a function pointer. Rows for whole depth records (0xF101)
// and for complete-depth updates of a few pieces (0xF106); the depth rows
// with one record per package (/1) and with full frames of eight (/8).
// The multicast rows: text depth records sent to a group on loopback and
// read by the multicast receiver (source check, text reader, depth merge,
// subscription filter, callback), beside a raw recvfrom loop of the same
// datagrams; the sends are left out of the timing.
//
// The compression layer logs a line for every package on standard output;
// the "Logged" rows keep it, the "Quiet" rows switch that one log off. Run
// with standard output sent to /dev/null; the figures go to standard error:
//   build/bench/depth_bench > /dev/null
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "network/Channel.h"
#include "qbncprotocol/QBNCSession.h"
#include "qbndata/QbnData.h"
#include "support/FrontCodec.h"
#include "support/MulticastSender.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/QuarnQbncUserApiImpl.h"

extern bool UseNetCompressLog;

using namespace ZVKGlobal;

namespace {

const int kInstruments = 64;
const int kPackagesPerBlock = 1024;

// Serves one block of whole frames over and over; before each pass a hook
// may rewrite it (the update rows move their sequence numbers on).
class CReplayChannel : public CChannel {
 public:
  CReplayChannel() : CChannel(CT_STREAM, 1000) {}
  std::string block;
  size_t position = 0;
  void (*onPass)(std::string& block) = nullptr;

 protected:
  int ReadImp(int size, char* buffer) override {
    if (position == block.size()) {
      position = 0;
      if (onPass != nullptr) onPass(block);
    }
    size_t n = std::min(static_cast<size_t>(size), block.size() - position);
    memcpy(buffer, block.data() + position, n);
    position += n;
    return static_cast<int>(n);
  }
  int WriteImp(int length, char*) override { return length; }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override { return false; }
  bool CheckConnectionImp() override { return true; }
};

struct CCountingSpi : public CQuarnQbncUserSpi {
  long long notices = 0;
  double sink = 0;
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    notices++;
    sink += record->LastPrice;
  }
  void OnRtnDepthMarketData(CQuarnQbncCmplDepthMarketDataField* record) override {
    notices++;
    sink += static_cast<double>(record->LastPrice);
  }
};

template <class T>
T Zero() {
  T record;
  memset(&record, 0, sizeof(record));
  return record;
}

std::string InstrumentName(int i) {
  char name[31];
  snprintf(name, sizeof(name), "IF24%02d", i);
  return name;
}

// A record as one field, encoded with the library's descriptor.
template <class T>
std::string RecordField(const T& record) {
  std::string stream(static_cast<size_t>(T::m_Describe.StreamSize), '\0');
  T copy = record;
  T::m_Describe.StructToStream(reinterpret_cast<char*>(&copy), &stream[0]);
  return front::Field(T::m_Describe.FieldID, stream);
}

std::string DataFrame(unsigned tid, const std::string& body) {
  front::TPackage package;
  package.tid = tid;
  package.body = body;
  return front::DataFrame(package);
}

// perPackage records in each package; a frame holds at most 8.
std::string DepthBlock(int perPackage) {
  std::string block;
  std::string body;
  for (int i = 0; i < kPackagesPerBlock * perPackage; i++) {
    auto record = Zero<CQBNDepthMarketDataField>();
    strcpy(record.TradingDay, "20240902");
    strcpy(record.InstrumentID, InstrumentName(i % kInstruments).c_str());
    strcpy(record.ExchangeID, "CFFEX");
    strcpy(record.UpdateTime, "09:30:00");
    record.LastPrice = 3500 + i;
    record.Volume = i;
    record.BidPrice1 = 3499.8;
    record.AskPrice1 = 3500.2;
    record.BidVolume1 = 3;
    record.AskVolume1 = 4;
    body += RecordField(record);
    if ((i + 1) % perPackage == 0) {
      block += DataFrame(0xF101, body);
      body.clear();
    }
  }
  return block;
}

// Offsets of the sequence numbers in the update block.
std::vector<size_t> g_sequenceAt;

std::string UpdateBlock() {
  std::string block;
  g_sequenceAt.clear();
  for (int i = 0; i < kPackagesPerBlock; i++) {
    auto header = Zero<CQBNMarketDataUpdateTimeCmplField>();
    strcpy(header.InstrumentID, InstrumentName(i % kInstruments).c_str());
    strcpy(header.UpdateTime, "09:30:00");
    header.MDSequenceNum = i / kInstruments + 1;
    auto match = Zero<CQBNMarketDataLastMatchCmplField>();
    match.LastPrice = 35000000 + i;
    match.Volume = i;
    auto bid = Zero<CQBNMarketDataBestBidPriceField>();
    bid.BidPrice1 = 34998000;
    bid.BidVolume1 = 3;
    auto ask = Zero<CQBNMarketDataBestAskPriceField>();
    ask.AskPrice1 = 35002000;
    ask.AskVolume1 = 4;
    std::string frame =
        DataFrame(0xF106, RecordField(header) +
                              RecordField(match) +
                              RecordField(bid) +
                              RecordField(ask));
    // frame 4, compression 2, package 20, field header 4, then
    // InstrumentID 31, UpdateTime 9, UpdateMillisec 4, ActionDay 9.
    g_sequenceAt.push_back(block.size() + 4 + 2 + 20 + 4 + 31 + 9 + 4 + 9);
    block += frame;
  }
  return block;
}

// Each pass continues every instrument's numbering.
void NextSequences(std::string& block) {
  const uint32_t step = kPackagesPerBlock / kInstruments;
  for (size_t at : g_sequenceAt) {
    uint32_t n = front::Get32(block, at) + step;
    for (int i = 0; i < 4; i++) block[at + i] = static_cast<char>((n >> (24 - 8 * i)) & 0xFF);
  }
}

// An API object on a fresh flow directory, never started: the bench thread
// drives its session directly.
struct TLibraryPath {
  CQuarnQbncUserApiImpl* api;
  CQBNCSession* session;
  CReplayChannel* channel;
  CCountingSpi spi;

  explicit TLibraryPath(const std::string& block, int channelMode, void (*onPass)(std::string&)) {
    char directory[] = "/tmp/qbnc-depth-bench-XXXXXX";
    std::string path = std::string(mkdtemp(directory)) + "/";
    api = new CQuarnQbncUserApiImpl(path.c_str(), new CSelectReactor, false, false);
    api->RegisterSpi(&spi);
    api->RegisterChannel(channelMode);
    channel = new CReplayChannel;
    channel->block = block;
    channel->onPass = onPass;
    session = new CQBNCSession(nullptr, channel);
    session->RegisterPackageHandler(api);
  }
  // The API object is left to the process's end: it never ran.
  ~TLibraryPath() { delete session; }
};

void RunLibrary(benchmark::State& state, const std::string& block, int channelMode, void (*onPass)(std::string&),
                bool logged) {
  UseNetCompressLog = logged;
  TLibraryPath path(block, channelMode, onPass);
  for (auto _ : state) path.session->HandleInput();
  benchmark::DoNotOptimize(path.spi.sink);
  state.SetItemsProcessed(path.spi.notices);
  UseNetCompressLog = true;
}

void BM_DepthLibraryLogged(benchmark::State& state) {
  RunLibrary(state, DepthBlock(static_cast<int>(state.range(0))), 0, nullptr, true);
}
void BM_DepthLibraryQuiet(benchmark::State& state) {
  RunLibrary(state, DepthBlock(static_cast<int>(state.range(0))), 0, nullptr, false);
}
void BM_UpdateLibraryLogged(benchmark::State& state) {
  RunLibrary(state, UpdateBlock(), QBNC_CHANNEL_CMPL, NextSequences, true);
}
void BM_UpdateLibraryQuiet(benchmark::State& state) {
  RunLibrary(state, UpdateBlock(), QBNC_CHANNEL_CMPL, NextSequences, false);
}

// The hand-written loop: straight-line big-endian reads at fixed offsets.
inline uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t Be32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline uint64_t Be64(const unsigned char* p) { return (static_cast<uint64_t>(Be32(p)) << 32) | Be32(p + 4); }

// One decoder per record of the data, each a run of reads in member order.
#define QBN_RECORD(name, fid, comment, twin, copy) \
  inline void HandDecode(CQBN##name##Field* r, const unsigned char* p) {
#define QBN_CHAR(m) r->m = static_cast<char>(*p++);
#define QBN_TEXT(m, n) memcpy(r->m, p, n), p += n;
#define QBN_SHORT(m) r->m = static_cast<short>(Be16(p)), p += 2;
#define QBN_INT(m) r->m = static_cast<int>(Be32(p)), p += 4;
#define QBN_INT64(m) r->m = static_cast<long long>(Be64(p)), p += 8;
#define QBN_FLOAT(m) { uint32_t v = Be32(p); memcpy(&r->m, &v, 4); p += 4; }
#define QBN_DOUBLE(m) { uint64_t v = Be64(p); memcpy(&r->m, &v, 8); p += 8; }
#define QBN_SEQNO(m) r->m = static_cast<long long>(Be64(p)), p += 8;
#define QBN_END(name) (void)r; (void)p; }
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

typedef void (*TDepthCallback)(void* context, CQBNDepthMarketDataField* record);
typedef void (*TCmplCallback)(void* context, CQBNCmplDepthMarketDataField* record);

void CountDepth(void* context, CQBNDepthMarketDataField* record) {
  static_cast<CCountingSpi*>(context)->OnRtnDepthMarketData(reinterpret_cast<CQuarnQbncDepthMarketDataField*>(record));
}
void CountCmpl(void* context, CQBNCmplDepthMarketDataField* record) {
  static_cast<CCountingSpi*>(context)->OnRtnDepthMarketData(
      reinterpret_cast<CQuarnQbncCmplDepthMarketDataField*>(record));
}

// The frames of a block: frame header, compression header (plain), package
// header, then fields; calls each for every field body.
template <class TField>
void WalkBlock(const std::string& block, TField onField) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(block.data());
  const unsigned char* end = p + block.size();
  while (end - p >= 4) {
    size_t ext = p[1];
    size_t content = Be16(p + 2);
    const unsigned char* frame = p + 4 + ext;
    p = frame + content;
    if (p > end) return;
    if (content < 22 || frame[0] != 1 || frame[1] != 0) continue;
    const unsigned char* package = frame + 2;
    uint32_t tid = Be32(package + 4);
    size_t length = Be16(package + 14);
    if (20 + length > content - 2) continue;
    const unsigned char* field = package + 20;
    const unsigned char* bodyEnd = field + length;
    while (bodyEnd - field >= 4) {
      uint16_t id = Be16(field);
      uint16_t size = Be16(field + 2);
      if (field + 4 + size > bodyEnd) break;
      onField(tid, id, size, field + 4);
      field += 4 + size;
    }
  }
}

void BM_DepthHandWritten(benchmark::State& state) {
  std::string block = DepthBlock(static_cast<int>(state.range(0)));
  CCountingSpi spi;
  TDepthCallback callback = CountDepth;
  benchmark::DoNotOptimize(callback);
  CQBNDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  const int stream = CQBNDepthMarketDataField::m_Describe.StreamSize;
  for (auto _ : state) {
    WalkBlock(block, [&](uint32_t tid, uint16_t id, uint16_t size, const unsigned char* body) {
      if (tid != 0xF101 || id != CQBNDepthMarketDataField::FIELD_ID || size < stream) return;
      HandDecode(&record, body);
      callback(&spi, &record);
    });
  }
  benchmark::DoNotOptimize(spi.sink);
  state.SetItemsProcessed(spi.notices);
}

void BM_UpdateHandWritten(benchmark::State& state) {
  std::string block = UpdateBlock();
  CCountingSpi spi;
  TCmplCallback callback = CountCmpl;
  benchmark::DoNotOptimize(callback);
  CQBNCmplDepthMarketDataField record;
  memset(&record, 0, sizeof(record));
  for (auto _ : state) {
    bool any = false;
    WalkBlock(block, [&](uint32_t tid, uint16_t id, uint16_t, const unsigned char* body) {
      if (tid != 0xF106) return;
      switch (id) {
        case CQBNMarketDataUpdateTimeCmplField::FIELD_ID: {
          if (any) callback(&spi, &record);
          CQBNMarketDataUpdateTimeCmplField header;
          HandDecode(&header, body);
          memcpy(record.InstrumentID, header.InstrumentID, sizeof(record.InstrumentID));
          record.MDSequenceNum = header.MDSequenceNum;
          any = true;
          break;
        }
        case CQBNMarketDataLastMatchCmplField::FIELD_ID: {
          CQBNMarketDataLastMatchCmplField match;
          HandDecode(&match, body);
          record.LastPrice = match.LastPrice;
          record.Volume = match.Volume;
          break;
        }
        case CQBNMarketDataBestBidPriceField::FIELD_ID: {
          CQBNMarketDataBestBidPriceField bid;
          HandDecode(&bid, body);
          record.BidPrice1 = bid.BidPrice1;
          record.BidVolume1 = bid.BidVolume1;
          break;
        }
        case CQBNMarketDataBestAskPriceField::FIELD_ID: {
          CQBNMarketDataBestAskPriceField ask;
          HandDecode(&ask, body);
          record.AskPrice1 = ask.AskPrice1;
          record.AskVolume1 = ask.AskVolume1;
          break;
        }
        default:
          break;
      }
    });
    if (any) callback(&spi, &record);
  }
  benchmark::DoNotOptimize(spi.sink);
  state.SetItemsProcessed(spi.notices);
}

const int kDatagramsPerBatch = 256;

std::vector<std::string> DepthDatagrams() {
  std::vector<std::string> datagrams;
  for (int i = 0; i < kDatagramsPerBatch; i++) {
    datagrams.push_back(mdtext::DepthText(InstrumentName(i % kInstruments).c_str(), "CFFEX", 3500 + i));
  }
  return datagrams;
}

// Sends a batch, untimed, and waits until the first of it is readable.
void SendBatch(benchmark::State& state, CMulticastSender& sender, const std::vector<std::string>& datagrams, int fd) {
  state.PauseTiming();
  for (const std::string& datagram : datagrams) sender.Send(datagram);
  pollfd ready{fd, POLLIN, 0};
  poll(&ready, 1, 1000);
  state.ResumeTiming();
}

void BM_MulticastLibrary(benchmark::State& state) {
  CMulticastSender sender;
  char directory[] = "/tmp/qbnc-depth-bench-XXXXXX";
  std::string path = std::string(mkdtemp(directory)) + "/";
  CQuarnQbncUserApiImpl* api = new CQuarnQbncUserApiImpl(path.c_str(), new CSelectReactor, false, false);
  CCountingSpi spi;
  api->RegisterSpi(&spi);
  // Driven on this thread: its own is never started.
  CMulticastMDUserApiImplBase* receiver = new CMulticastMDUserApiImplBase(new CSelectReactor, api);
  std::vector<CQuarnQbncSpecificInstrumentField> instruments(kInstruments);
  for (int i = 0; i < kInstruments; i++) {
    memset(&instruments[i], 0, sizeof(instruments[i]));
    strcpy(instruments[i].InstrumentID, InstrumentName(i).c_str());
  }
  receiver->SubscribeMarketData(instruments.data(), kInstruments);
  if (!sender.IsReady() || !receiver->JoinGroup(sender.Group(), "127.0.0.1")) {
    state.SkipWithError("no multicast on loopback");
    receiver->Release();
    return;
  }
  int fd = 0;
  int unused = 0;
  receiver->GetIds(&fd, &unused);
  // The first datagram makes the channel ready.
  sender.Send(std::string("\0\0", 2));
  pollfd ready{fd, POLLIN, 0};
  poll(&ready, 1, 1000);
  receiver->HandleInput();
  std::vector<std::string> datagrams = DepthDatagrams();
  for (auto _ : state) {
    SendBatch(state, sender, datagrams, fd);
    for (int i = 0; i < kDatagramsPerBatch; i++) receiver->HandleInput();
  }
  benchmark::DoNotOptimize(spi.sink);
  state.SetItemsProcessed(spi.notices);
  receiver->Release();
}

void CountText(void* context, const char* text, ssize_t length) {
  CCountingSpi* spi = static_cast<CCountingSpi*>(context);
  spi->notices++;
  spi->sink += static_cast<double>(length + text[0]);
}

void BM_MulticastRawRecvfrom(benchmark::State& state) {
  CMulticastSender sender;
  CQBNMulticastGroupInfoField group = sender.Group();
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  int size = MULTICAST_RECEIVE_BUFFER;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
  sockaddr_in bound;
  memset(&bound, 0, sizeof(bound));
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<uint16_t>(group.GroupPort));
  inet_pton(AF_INET, group.GroupIP, &bound.sin_addr);
  ip_mreq membership;
  membership.imr_multiaddr = bound.sin_addr;
  inet_pton(AF_INET, "127.0.0.1", &membership.imr_interface);
  if (!sender.IsReady() || bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
      setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
    state.SkipWithError("no multicast on loopback");
    close(fd);
    return;
  }
  sockaddr_in source;
  memset(&source, 0, sizeof(source));
  source.sin_family = AF_INET;
  source.sin_port = bound.sin_port;
  inet_pton(AF_INET, "127.0.0.1", &source.sin_addr);
  CCountingSpi spi;
  void (*callback)(void*, const char*, ssize_t) = CountText;
  benchmark::DoNotOptimize(callback);
  char buffer[MULTICAST_DATAGRAM_SIZE];
  std::vector<std::string> datagrams = DepthDatagrams();
  for (auto _ : state) {
    SendBatch(state, sender, datagrams, fd);
    for (int i = 0; i < kDatagramsPerBatch; i++) {
      sockaddr_in from;
      socklen_t length = sizeof(from);
      ssize_t n = recvfrom(fd, buffer, sizeof(buffer), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
      if (n <= 0 || from.sin_port != source.sin_port || from.sin_addr.s_addr != source.sin_addr.s_addr) continue;
      if (buffer[0] == '`') callback(&spi, buffer, n);
    }
  }
  benchmark::DoNotOptimize(spi.sink);
  state.SetItemsProcessed(spi.notices);
  close(fd);
}

// One record per package, and full frames of eight.
BENCHMARK(BM_DepthLibraryLogged)->Arg(1)->Arg(8);
BENCHMARK(BM_DepthLibraryQuiet)->Arg(1)->Arg(8);
BENCHMARK(BM_DepthHandWritten)->Arg(1)->Arg(8);
BENCHMARK(BM_UpdateLibraryLogged);
BENCHMARK(BM_UpdateLibraryQuiet);
BENCHMARK(BM_UpdateHandWritten);
BENCHMARK(BM_MulticastLibrary);
BENCHMARK(BM_MulticastRawRecvfrom);

// Keeps each row's notices per second for the summary.
class CRateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto found = run.counters.find("items_per_second");
      if (found != run.counters.end()) rates[run.benchmark_name()] = found->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRateReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* kinds[] = {"Depth", "Update"};
  const char* args[] = {"/1", "/8", ""};
  for (const char* kind : kinds) {
    for (const char* arg : args) {
      double hand = reporter.rates[std::string("BM_") + kind + "HandWritten" + arg];
      for (const char* row : {"Logged", "Quiet"}) {
        double library = reporter.rates[std::string("BM_") + kind + "Library" + row + arg];
        if (hand <= 0 || library <= 0) continue;
        fprintf(stderr, "%s%s %s: %.0f notices/s, hand-written %.0f notices/s, ratio %.2fx\n", kind, arg, row,
                library, hand, hand / library);
      }
    }
  }
  double raw = reporter.rates["BM_MulticastRawRecvfrom"];
  double multicast = reporter.rates["BM_MulticastLibrary"];
  if (raw > 0 && multicast > 0) {
    fprintf(stderr, "Multicast: %.0f datagrams/s, raw recvfrom %.0f datagrams/s, ratio %.2fx\n", multicast, raw,
            raw / multicast);
  }
  fprintf(stderr, "goals: Logged at least 1000000 notices/s with standard output to /dev/null; Quiet within 2x\n");
  benchmark::Shutdown();
  return 0;
}
