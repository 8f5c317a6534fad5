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
// The socket rows: depth packages streamed over a loopback TCP connection
// into a started API object, beside a raw loop on a thread of its own that
// waits in poll and reads 4358 bytes a call as the API thread does, then
// checks the headers, decodes and calls back as the hand-written loop does.
// The two take their blocks in turn, so that a change of load moves both;
// each run reports both rates, their ratio and how often the reading
// thread ran on the writer's CPU. The program ends with the minimum,
// median and maximum of each over the runs.
//
// The compression layer logs a line for every package on standard output;
// the "Logged" rows keep it, the "Quiet" rows switch that one log off. The
// lines of a read pass are flushed at its end, as on the API thread. Run
// with standard output sent to /dev/null; the figures go to standard error:
//   build/bench/depth_bench > /dev/null
// Every row removes the flow directories it made.
#include <benchmark/benchmark.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <new>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network/Channel.h"
#include "qbncprotocol/QBNCSession.h"
#include "qbndata/QbnData.h"
#include "support/FrontCodec.h"
#include "support/MulticastSender.h"
#include "QuarnQbncUserApi.h"
#include "userapi/MulticastMDUserApiImplBase.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "utility/Logger.h"

extern bool UseNetCompressLog;

using namespace ZVKGlobal;

// Every operator new of the process is counted, so that a row can show what
// the receive path allocates per notice (it should be nothing).
namespace {
std::atomic<long long> g_allocations{0};
}
// The replaced deletes hand back to free what the replaced news took from
// malloc, which gcc cannot see once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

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

// A fresh flow directory, removed with everything in it when it goes.
class CFlowDirectory {
 public:
  CFlowDirectory() {
    char directory[] = "/tmp/qbnc-depth-bench-XXXXXX";
    if (mkdtemp(directory) != nullptr) m_path = directory;
  }
  ~CFlowDirectory() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  CFlowDirectory(const CFlowDirectory&) = delete;
  CFlowDirectory& operator=(const CFlowDirectory&) = delete;
  // With the separator the API object expects.
  std::string Path() const { return m_path + "/"; }

 private:
  std::string m_path;
};

// An API object on a fresh flow directory, never started: the bench thread
// drives its session directly.
struct TLibraryPath {
  CFlowDirectory directory;
  CQuarnQbncUserApiImpl* api;
  CQBNCSession* session;
  CReplayChannel* channel;
  CCountingSpi spi;

  explicit TLibraryPath(const std::string& block, int channelMode, void (*onPass)(std::string&)) {
    api = new CQuarnQbncUserApiImpl(directory.Path().c_str(), new CSelectReactor, false, false);
    api->RegisterSpi(&spi);
    api->RegisterChannel(channelMode);
    channel = new CReplayChannel;
    channel->block = block;
    channel->onPass = onPass;
    session = new CQBNCSession(nullptr, channel);
    session->RegisterPackageHandler(api);
  }
  ~TLibraryPath() {
    delete session;
    api->Release();
  }
};

void RunLibrary(benchmark::State& state, const std::string& block, int channelMode, void (*onPass)(std::string&),
                bool logged) {
  UseNetCompressLog = logged;
  // As on the API thread: the lines of a pass go out at its end.
  CStdLogger::DeferFlushes(true);
  TLibraryPath path(block, channelMode, onPass);
  // One pass first: the caches and conflation maps take their instruments.
  path.session->HandleInput();
  CStdLogger::FlushDeferred();
  long long noticesBefore = path.spi.notices;
  long long allocationsBefore = g_allocations.load();
  for (auto _ : state) {
    path.session->HandleInput();
    CStdLogger::FlushDeferred();
  }
  CStdLogger::DeferFlushes(false);
  long long notices = path.spi.notices - noticesBefore;
  benchmark::DoNotOptimize(path.spi.sink);
  state.SetItemsProcessed(notices);
  state.counters["allocs_per_notice"] =
      notices > 0 ? static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(notices) : 0;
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
  CFlowDirectory directory;
  CQuarnQbncUserApiImpl* api = new CQuarnQbncUserApiImpl(directory.Path().c_str(), new CSelectReactor, false, false);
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


// The socket rows.

typedef std::chrono::steady_clock TClock;
const int kSocketRounds = 40;  // blocks of each kind per run
const int kReadSize = 4358;    // what the API thread reads a call

// Counts notices for a writer that waits for a whole block, and notes on
// which CPU the reading thread takes the first notice of a block.
class CBlockCounter {
 public:
  void Expect(long long notices) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nTarget = m_nCount.load() + notices;
    m_nReaderCpu = -1;
  }
  void Count() {
    long long n = m_nCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_nReaderCpu.load(std::memory_order_relaxed) < 0) m_nReaderCpu.store(sched_getcpu());
    if (n == m_nTarget.load(std::memory_order_relaxed)) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_done.notify_one();
    }
  }
  bool Wait() {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_done.wait_for(guard, std::chrono::seconds(10), [&] { return m_nCount.load() >= m_nTarget.load(); });
  }
  int ReaderCpu() const { return m_nReaderCpu.load(); }

 private:
  std::atomic<long long> m_nCount{0};
  std::atomic<long long> m_nTarget{0};
  std::atomic<int> m_nReaderCpu{-1};
  std::mutex m_lock;
  std::condition_variable m_done;
};

struct CSocketSpi : public CQuarnQbncUserSpi {
  CBlockCounter counter;
  std::atomic<bool> connected{false};
  double sink = 0;
  void OnFrontConnected() override { connected.store(true); }
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    sink += record->LastPrice;
    counter.Count();
  }
};

int Listener(sockaddr_in* address) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  memset(address, 0, sizeof(*address));
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(*address);
  if (bind(listener, reinterpret_cast<sockaddr*>(address), sizeof(*address)) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(address), &length) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

int AcceptWithin(int listener, int milliseconds) {
  pollfd ready{listener, POLLIN, 0};
  if (poll(&ready, 1, milliseconds) != 1) return -1;
  return accept(listener, nullptr, nullptr);
}

bool SendAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A started API object whose front is this end of a loopback connection.
class CSocketLibrary {
 public:
  CSocketLibrary() {
    sockaddr_in address;
    int listener = Listener(&address);
    if (listener < 0) return;
    m_api = CQuarnQbncUserApi::CreateQbncUserApi(m_directory.Path().c_str(), false, false);
    m_api->RegisterSpi(&m_spi);
    char location[64];
    snprintf(location, sizeof(location), "tcp://127.0.0.1:%d", ntohs(address.sin_port));
    m_api->RegisterFront(location);
    m_api->Init();
    m_fd = AcceptWithin(listener, 10000);
    close(listener);
    for (int i = 0; i < 10000 && m_fd >= 0 && !m_spi.connected.load(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~CSocketLibrary() {
    if (m_api != nullptr) {
      m_api->RegisterSpi(nullptr);
      m_api->Release();
    }
    if (m_fd >= 0) close(m_fd);
  }
  bool Ready() { return m_fd >= 0 && m_spi.connected.load(); }
  // Seconds for the block, or a negative value when it did not arrive.
  double Block(const std::string& block, long long notices) {
    m_spi.counter.Expect(notices);
    writerCpu = sched_getcpu();
    TClock::time_point start = TClock::now();
    if (!SendAll(m_fd, block) || !m_spi.counter.Wait()) return -1;
    return std::chrono::duration<double>(TClock::now() - start).count();
  }
  int ReaderCpu() const { return m_spi.counter.ReaderCpu(); }
  int writerCpu = -1;  // where the last block's sending started

 private:
  CFlowDirectory m_directory;
  CSocketSpi m_spi;
  CQuarnQbncUserApi* m_api = nullptr;
  int m_fd = -1;
};

// The raw loop: waits in poll, reads up to 4358 bytes a call into a buffer
// that keeps an incomplete frame, and handles every whole frame as the
// hand-written loop does.
class CSocketRaw {
 public:
  CSocketRaw() {
    sockaddr_in address;
    int listener = Listener(&address);
    if (listener < 0) return;
    m_reader = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(m_reader, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
      m_fd = AcceptWithin(listener, 10000);
    }
    close(listener);
    if (m_fd < 0) return;
    m_thread = std::thread([this] { Run(); });
  }
  ~CSocketRaw() {
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
    if (m_reader >= 0) close(m_reader);
  }
  bool Ready() const { return m_fd >= 0; }
  double Block(const std::string& block, long long notices) {
    m_counter.Expect(notices);
    writerCpu = sched_getcpu();
    TClock::time_point start = TClock::now();
    if (!SendAll(m_fd, block) || !m_counter.Wait()) return -1;
    return std::chrono::duration<double>(TClock::now() - start).count();
  }
  int ReaderCpu() const { return m_counter.ReaderCpu(); }
  int writerCpu = -1;

 private:
  void Run() {
    std::vector<unsigned char> buffer(kReadSize);
    size_t kept = 0;
    CQBNDepthMarketDataField record;
    memset(&record, 0, sizeof(record));
    const int stream = CQBNDepthMarketDataField::m_Describe.StreamSize;
    for (;;) {
      pollfd ready{m_reader, POLLIN, 0};
      if (poll(&ready, 1, 1000) < 0) return;
      for (int pass = 0; pass < 8; pass++) {
        size_t asked = buffer.size() - kept;
        ssize_t n = recv(m_reader, buffer.data() + kept, asked, MSG_DONTWAIT);
        if (n == 0) return;
        if (n < 0) break;
        size_t have = kept + static_cast<size_t>(n);
        const unsigned char* p = buffer.data();
        const unsigned char* end = p + have;
        while (end - p >= 4) {
          size_t content = Be16(p + 2);
          const unsigned char* frame = p + 4 + p[1];
          if (frame + content > end) break;
          p = frame + content;
          if (content < 22 || frame[0] != 1 || frame[1] != 0) continue;
          const unsigned char* package = frame + 2;
          size_t length = Be16(package + 14);
          if (Be32(package + 4) != 0xF101 || 20 + length != content - 2) continue;
          const unsigned char* field = package + 20;
          const unsigned char* bodyEnd = field + length;
          while (bodyEnd - field >= 4) {
            uint16_t size = Be16(field + 2);
            if (field + 4 + size > bodyEnd) break;
            if (Be16(field) == CQBNDepthMarketDataField::FIELD_ID && size >= stream) {
              HandDecode(&record, field + 4);
              m_sink += record.LastPrice;
              m_counter.Count();
            }
            field += 4 + size;
          }
        }
        kept = static_cast<size_t>(end - p);
        memmove(buffer.data(), p, kept);
        // A short read has drained the socket.
        if (static_cast<size_t>(n) < asked) break;
      }
    }
  }

  CBlockCounter m_counter;
  double m_sink = 0;
  int m_reader = -1;
  int m_fd = -1;
  std::thread m_thread;
};

struct TSocketRun {
  double library;  // notices per second
  double raw;
  // Share of blocks whose first notice the reader took on the CPU where the
  // writer started sending them.
  double sameCpuLibrary;
  double sameCpuRaw;
};
std::map<std::string, std::vector<TSocketRun>> g_socketRuns;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Blocks of depth packages, to the library and to the raw loop in turn.
void BM_DepthSocket(benchmark::State& state) {
  int perPackage = static_cast<int>(state.range(0));
  bool logged = state.range(1) != 0;
  UseNetCompressLog = logged;
  std::string block = DepthBlock(perPackage);
  long long notices = static_cast<long long>(kPackagesPerBlock) * perPackage;
  CSocketLibrary library;
  CSocketRaw raw;
  if (!library.Ready() || !raw.Ready()) {
    state.SkipWithError("no loopback connection");
    UseNetCompressLog = true;
    return;
  }
  // The caches take their instruments first.
  if (library.Block(block, notices) < 0 || raw.Block(block, notices) < 0) {
    state.SkipWithError("a block did not arrive");
    UseNetCompressLog = true;
    return;
  }
  std::vector<double> libraryRates;
  std::vector<double> rawRates;
  int sameLibrary = 0;
  int sameRaw = 0;
  for (auto _ : state) {
    for (int round = 0; round < kSocketRounds; round++) {
      double seconds = library.Block(block, notices);
      if (library.ReaderCpu() == library.writerCpu) sameLibrary++;
      double rawSeconds = raw.Block(block, notices);
      if (raw.ReaderCpu() == raw.writerCpu) sameRaw++;
      if (seconds <= 0 || rawSeconds <= 0) {
        state.SkipWithError("a block did not arrive");
        UseNetCompressLog = true;
        return;
      }
      libraryRates.push_back(static_cast<double>(notices) / seconds);
      rawRates.push_back(static_cast<double>(notices) / rawSeconds);
    }
  }
  TSocketRun run;
  run.library = Median(libraryRates);
  run.raw = Median(rawRates);
  run.sameCpuLibrary = static_cast<double>(sameLibrary) / static_cast<double>(libraryRates.size());
  run.sameCpuRaw = static_cast<double>(sameRaw) / static_cast<double>(rawRates.size());
  std::string name = std::string(logged ? "Logged" : "Quiet") + "/" + std::to_string(perPackage);
  g_socketRuns[name].push_back(run);
  state.counters["library_notices_per_s"] = run.library;
  state.counters["raw_notices_per_s"] = run.raw;
  state.counters["ratio"] = run.raw / run.library;
  state.counters["same_cpu_library"] = run.sameCpuLibrary;
  state.counters["same_cpu_raw"] = run.sameCpuRaw;
  UseNetCompressLog = true;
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
// Records per package, log line on (1) or off (0); each run a median of
// its blocks, three runs.
BENCHMARK(BM_DepthSocket)
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({1, 0})
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->UseRealTime();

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

// The passes that the instruction count covers (scripts/instructions.sh
// gives this function's name to callgrind's --toggle-collect).
__attribute__((noinline)) void CountedPasses(CQBNCSession* session, int passes, bool logged) {
  for (int i = 0; i < passes; i++) {
    session->HandleInput();
    if (logged) CStdLogger::FlushDeferred();
  }
}

// --count depth|update <records per package> <log line 0|1> [passes]: runs
// the receive path without the benchmark library and prints what went
// through, for an instruction count of the passes alone.
int CountMain(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: %s --count depth|update <records per package> <log 0|1> [passes]\n", argv[0]);
    return 2;
  }
  std::string kind = argv[2];
  int perPackage = atoi(argv[3]);
  bool logged = atoi(argv[4]) != 0;
  int passes = argc > 5 ? atoi(argv[5]) : 200;
  if ((kind != "depth" && kind != "update") || perPackage < 1 || perPackage > 8 || passes < 1) {
    fprintf(stderr, "%s: bad arguments\n", argv[0]);
    return 2;
  }
  bool depth = kind == "depth";
  UseNetCompressLog = logged;
  // As on the API thread: the lines of a pass are flushed at its end.
  CStdLogger::DeferFlushes(logged);
  int packages = 0;
  {
    TLibraryPath path(depth ? DepthBlock(perPackage) : UpdateBlock(), depth ? 0 : QBNC_CHANNEL_CMPL,
                      depth ? nullptr : NextSequences);
    path.session->HandleInput();
    CStdLogger::FlushDeferred();
    long long before = path.spi.notices;
    CountedPasses(path.session, passes, logged);
    long long notices = path.spi.notices - before;
    packages = static_cast<int>(notices / (depth ? perPackage : 1));
    fprintf(stderr, "notices=%lld packages=%d passes=%d\n", notices, packages, passes);
  }
  CStdLogger::DeferFlushes(false);
  return 0;
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "--count") == 0) return CountMain(argc, argv);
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
  for (const auto& entry : g_socketRuns) {
    std::vector<double> ratios;
    std::vector<double> library;
    std::vector<double> raw;
    std::vector<double> sameLibrary;
    std::vector<double> sameRaw;
    for (const TSocketRun& run : entry.second) {
      ratios.push_back(run.raw / run.library);
      library.push_back(run.library);
      raw.push_back(run.raw);
      sameLibrary.push_back(run.sameCpuLibrary);
      sameRaw.push_back(run.sameCpuRaw);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(library.begin(), library.end());
    std::sort(raw.begin(), raw.end());
    fprintf(stderr,
            "Socket %s over %zu runs (min/median/max): library %.0f/%.0f/%.0f notices/s, raw %.0f/%.0f/%.0f "
            "notices/s, ratio %.2f/%.2f/%.2fx; reader on the writer's CPU: library %.0f%%, raw %.0f%% of blocks "
            "(median)\n",
            entry.first.c_str(), ratios.size(), library.front(), Median(library), library.back(), raw.front(),
            Median(raw), raw.back(), ratios.front(), Median(ratios), ratios.back(), 100 * Median(sameLibrary),
            100 * Median(sameRaw));
  }
  fprintf(stderr, "goals: Logged at least 1000000 notices/s with standard output to /dev/null; Quiet within 2x;\n"
                  "       socket rows within 1.3x of the raw loop with the log line on\n");
  benchmark::Shutdown();
  return 0;
}
