// Encode + decode of a 40-member record: its compiled codec through the
// description and by static type, and the member table, each beside a
// hand-written codec of the same members, with the ratios printed at the end.
// The depth record of the dictionary runs through the same three paths.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "RatioReporter.h"
#include "datastruct/FieldDescribe.h"
#include "qbndata/QbnCodecBody.h"

namespace {

// kind, name, size (array length for text)
#define BENCH_MEMBERS(X)                                                                        \
  X(TEXT, TradingDay, 9) X(TEXT, InstrumentID, 31) X(TEXT, ExchangeID, 9) X(TEXT, BrokerID, 11) \
  X(TEXT, InvestorID, 13) X(INT, RequestID, 4) X(DOUBLE, LastPrice, 8) X(DOUBLE, Volume, 8)     \
  X(TEXT, OrderRef, 13) X(TEXT, UserID, 16) X(TEXT, Direction, 1) X(TEXT, OffsetFlag, 5)        \
  X(DOUBLE, LimitPrice, 8) X(INT, VolumeTotal, 4) X(TEXT, TimeCondition, 1) X(TEXT, GTDDate, 9) \
  X(INT, MinVolume, 4) X(DOUBLE, StopPrice, 8) X(SHORT, SequenceSeries, 2) X(INT, SessionID, 4) \
  X(INT, FrontID, 4) X(TEXT, OrderSysID, 21) X(TEXT, Status, 1) X(DOUBLE, Turnover, 8)          \
  X(DOUBLE, OpenInterest, 8) X(TEXT, UpdateTime, 9) X(INT, UpdateMillisec, 4)                   \
  X(DOUBLE, BidPrice1, 8) X(INT, BidVolume1, 4) X(DOUBLE, AskPrice1, 8) X(INT, AskVolume1, 4)   \
  X(SHORT, CommPhaseNo, 2) X(TEXT, ActionDay, 9) X(INT64, SeqNo, 8) X(DOUBLE, AveragePrice, 8)  \
  X(TEXT, StatusMsg, 81) X(INT, ErrorID, 4) X(SHORT, RunID, 2) X(INT64, ScaledPrice, 8)         \
  X(TEXT, Flag, 1)

// Together with the DIM macros these let one member list declare the struct: a TEXT member becomes
// a char array of its size column, and every other kind becomes a plain scalar whose size column
// is ignored. For example, X(TEXT, TradingDay, 9) declares char TradingDay[9], and X(INT,
// RequestID, 4) declares int RequestID.
#define CTYPE_TEXT(n) char
#define CTYPE_SHORT(n) short
#define CTYPE_INT(n) int
#define CTYPE_INT64(n) long long
#define CTYPE_DOUBLE(n) double
#define DIM_TEXT(n) [n]
#define DIM_SHORT(n)
#define DIM_INT(n)
#define DIM_INT64(n)
#define DIM_DOUBLE(n)

// The members are laid out in BENCH_MEMBERS order. m_Describe is defined further down with
// Describe as its setup function, and every path in this file reads and writes the record as raw
// bytes through reinterpret_cast.
struct CBenchField {
#define DECLARE(kind, name, size) CTYPE_##kind(size) name DIM_##kind(size);
  BENCH_MEMBERS(DECLARE)
#undef DECLARE
  static CFieldDescribe m_Describe;
  static void Describe();
};

// These map each kind to the member type code that SetupMember takes.
#define CODE_TEXT FT_CHAR_ARRAY
#define CODE_SHORT FT_SHORT
#define CODE_INT FT_INT
#define CODE_INT64 FT_INT64
#define CODE_DOUBLE FT_DOUBLE

// Registers each member in list order with its type code, its byte offset in the struct, its size
// and its name as text. The table path walks members in this order, so it has to match the order
// of the compiled steps and of the hand-written codec.
void CBenchField::Describe() {
#define ADD(kind, name, size) m_Describe.SetupMember(CODE_##kind, offsetof(CBenchField, name), size, #name);
  BENCH_MEMBERS(ADD)
#undef ADD
}

}  // namespace

// The bench record's compiled codec, built from the same steps as the
// dictionary's records.
#define STEP_TEXT(name) QBN_STEP_COPY(name)
// Each numeric kind is swapped as an unsigned integer of its own width, so a double travels as its
// 8 raw bytes in swapped order, just as the hand-written Put and Get treat it.
#define STEP_SHORT(name) QBN_STEP_SWAP(name, uint16_t)
#define STEP_INT(name) QBN_STEP_SWAP(name, uint32_t)
#define STEP_INT64(name) QBN_STEP_SWAP(name, uint64_t)
#define STEP_DOUBLE(name) QBN_STEP_SWAP(name, uint64_t)
#define STEP(kind, name, size) STEP_##kind(name)
// Turns each member into "+size", so a stream size is the plain sum of the size column with no
// gaps between members. Text contributes its whole array length and numbers their width.
#define SIZE_SUM(kind, name, size) +size
template <>
struct TQbnStreamSize<CBenchField> {
  // main compares the codec's stream size with kStreamSize and with the description's before any
  // benchmark runs.
  enum : int { value = 0 BENCH_MEMBERS(SIZE_SUM) };
};
template <>
struct TQbnCodecBody<CBenchField> {
  typedef CBenchField R;
  template <bool kEncode>
  QBN_CODEC_INLINE static void Run(char* structure, char* stream) {
    // Expands to one step per member in list order, and the same expansion serves both directions
    // through kEncode.
    BENCH_MEMBERS(STEP)
  }
};
#undef STEP

namespace {

// The description receives the struct size, its names, the table setup function and the compiled
// codec's Encode and Decode functions.
CFieldDescribe CBenchField::m_Describe(0x7f00, sizeof(CBenchField), "CBenchField", "bench",
                                       &CBenchField::Describe, &TQbnCodec<CBenchField>::Encode,
                                       &TQbnCodec<CBenchField>::Decode);

// Hand-written codec: straight-line, constant offsets, compiler byte swaps.
constexpr int kStreamSize = 0 BENCH_MEMBERS(SIZE_SUM);

// Each Put swaps the value's bytes with a compiler builtin, stores them through memcpy so the
// cursor needs no alignment, and advances the cursor by the width written.
inline void Put(char*& out, const char* text, int n) {
  memcpy(out, text, n);
  out += n;
}
inline void Put(char*& out, short v) {
  unsigned short u = __builtin_bswap16(static_cast<unsigned short>(v));
  memcpy(out, &u, 2);
  out += 2;
}
inline void Put(char*& out, int v) {
  unsigned u = __builtin_bswap32(static_cast<unsigned>(v));
  memcpy(out, &u, 4);
  out += 4;
}
inline void Put(char*& out, long long v) {
  unsigned long long u = __builtin_bswap64(static_cast<unsigned long long>(v));
  memcpy(out, &u, 8);
  out += 8;
}
// The double's bits are copied into an integer with memcpy before the swap, because a builtin swap
// only takes integer types.
inline void Put(char*& out, double v) {
  unsigned long long u;
  memcpy(&u, &v, 8);
  u = __builtin_bswap64(u);
  memcpy(out, &u, 8);
  out += 8;
}
// The Get overloads mirror the Put overloads: they read the same width, swap it back and advance.
// Text is copied whole, including any bytes after its terminator.
inline void Get(const char*& in, char* text, int n) {
  memcpy(text, in, n);
  in += n;
}
inline void Get(const char*& in, short& v) {
  unsigned short u;
  memcpy(&u, in, 2);
  v = static_cast<short>(__builtin_bswap16(u));
  in += 2;
}
inline void Get(const char*& in, int& v) {
  unsigned u;
  memcpy(&u, in, 4);
  v = static_cast<int>(__builtin_bswap32(u));
  in += 4;
}
inline void Get(const char*& in, long long& v) {
  unsigned long long u;
  memcpy(&u, in, 8);
  v = static_cast<long long>(__builtin_bswap64(u));
  in += 8;
}
inline void Get(const char*& in, double& v) {
  unsigned long long u;
  memcpy(&u, in, 8);
  u = __builtin_bswap64(u);
  memcpy(&v, &u, 8);
  in += 8;
}

// A TEXT member passes its size as the copy length. The other kinds drop the size, and overload
// resolution on the member's type picks the width.
#define PUT_TEXT(name, size) Put(out, r.name, size);
#define PUT_SHORT(name, size) Put(out, r.name);
#define PUT_INT(name, size) Put(out, r.name);
#define PUT_INT64(name, size) Put(out, r.name);
#define PUT_DOUBLE(name, size) Put(out, r.name);
#define GET_TEXT(name, size) Get(in, r.name, size);
#define GET_SHORT(name, size) Get(in, r.name);
#define GET_INT(name, size) Get(in, r.name);
#define GET_INT64(name, size) Get(in, r.name);
#define GET_DOUBLE(name, size) Get(in, r.name);

// Writes exactly kStreamSize bytes at advancing offsets without any bounds check, so out must hold
// at least that many.
void HandEncode(const CBenchField& r, char* out) {
#define ENC(kind, name, size) PUT_##kind(name, size)
  BENCH_MEMBERS(ENC)
#undef ENC
}

void HandDecode(CBenchField& r, const char* in) {
#define DEC(kind, name, size) GET_##kind(name, size)
  BENCH_MEMBERS(DEC)
#undef DEC
}

// Zeroing first makes every text tail and padding byte known. Both strings fit their arrays:
// "ab2612" takes 7 of InstrumentID's 31 bytes, and "20261215" takes all 9 of TradingDay's 9 bytes,
// terminator included.
CBenchField SampleRecord() {
  CBenchField r;
  memset(&r, 0, sizeof(r));
  strcpy(r.InstrumentID, "ab2612");
  strcpy(r.TradingDay, "20261215");
  r.LastPrice = 4123.5;
  r.RequestID = 42;
  r.SequenceSeries = 1;
  r.SeqNo = 123456789;
  return r;
}

// The stream is where a package is built and sent from: once its address is
// out of sight, the compiler can neither keep the encoded values in registers
// nor cancel the swaps of encode and decode against each other.
char* Escaped(char* stream) {
  // Hiding the pointer from the optimizer happens once, before the timed loop, so it adds nothing
  // to the cost of an iteration.
  benchmark::DoNotOptimize(stream);
  return stream;
}

// In every codec loop, passing record to DoNotOptimize forces it to be re-read. ClobberMemory
// makes the encoded stream count as written before decoding starts, and passing copy to
// DoNotOptimize keeps the decode from being dropped.
void BM_TableCodec(benchmark::State& state) {
  CBenchField record = SampleRecord(), copy;
  char buffer[kStreamSize];
  char* stream = Escaped(buffer);
  const CFieldDescribe& d = CBenchField::m_Describe;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    // This is the reference path, which walks the description's member table.
    d.StructToStreamByTable(reinterpret_cast<char*>(&record), stream);
    benchmark::ClobberMemory();
    d.StreamToStructByTable(reinterpret_cast<char*>(&copy), stream);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_TableCodec);

// Calls the same description through a pointer the compiler cannot resolve.
void BM_DescriptorCodec(benchmark::State& state) {
  CBenchField record = SampleRecord(), copy;
  char buffer[kStreamSize];
  char* stream = Escaped(buffer);
  const CFieldDescribe* d = &CBenchField::m_Describe;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    // As the field set calls it: through a description it cannot see into.
    benchmark::DoNotOptimize(d);
    d->StructToStream(reinterpret_cast<char*>(&record), stream);
    benchmark::ClobberMemory();
    d->StreamToStruct(reinterpret_cast<char*>(&copy), stream);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DescriptorCodec);

// Calls the compiled codec with the record type known at compile time.
void BM_StaticCodec(benchmark::State& state) {
  CBenchField record = SampleRecord(), copy;
  char buffer[kStreamSize];
  char* stream = Escaped(buffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    TQbnCodec<CBenchField>::Encode(reinterpret_cast<char*>(&record), stream);
    benchmark::ClobberMemory();
    TQbnCodec<CBenchField>::Decode(reinterpret_cast<char*>(&copy), stream);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_StaticCodec);

// This is the baseline: main divides every other codec's time by this one's.
void BM_HandWrittenCodec(benchmark::State& state) {
  CBenchField record = SampleRecord(), copy;
  char buffer[kStreamSize];
  char* stream = Escaped(buffer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    HandEncode(record, stream);
    benchmark::ClobberMemory();
    HandDecode(copy, stream);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_HandWrittenCodec);

// The dictionary's largest market-data record, through each path.
CQBNDepthMarketDataField SampleDepth() {
  CQBNDepthMarketDataField r;
  memset(&r, 0, sizeof(r));
  strcpy(r.InstrumentID, "ab2612");
  strcpy(r.TradingDay, "20261215");
  r.LastPrice = 4123.5;
  r.Volume = 1200;
  r.BidPrice1 = 4123.0;
  r.AskPrice1 = 4124.0;
  return r;
}

// kPath is fixed at compile time, so each registered row runs only one branch: 0 for the table, 1
// for the description, and anything else for the static codec.
template <int kPath>
void BM_DepthRecord(benchmark::State& state) {
  typedef CQBNDepthMarketDataField R;
  R record = SampleDepth(), copy;
  // The buffer is sized by the depth record's own codec and not by kStreamSize.
  char buffer[TQbnCodec<R>::kStreamSize];
  char* stream = Escaped(buffer);
  const CFieldDescribe* d = &R::m_Describe;
  for (auto _ : state) {
    benchmark::DoNotOptimize(record);
    benchmark::DoNotOptimize(d);
    char* in = reinterpret_cast<char*>(&record);
    char* out = reinterpret_cast<char*>(&copy);
    if (kPath == 0) {
      d->StructToStreamByTable(in, stream);
      benchmark::ClobberMemory();
      d->StreamToStructByTable(out, stream);
    } else if (kPath == 1) {
      d->StructToStream(in, stream);
      benchmark::ClobberMemory();
      d->StreamToStruct(out, stream);
    } else {
      TQbnCodec<R>::Encode(in, stream);
      benchmark::ClobberMemory();
      TQbnCodec<R>::Decode(out, stream);
    }
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK_TEMPLATE(BM_DepthRecord, 0)->Name("BM_DepthRecordTable");
BENCHMARK_TEMPLATE(BM_DepthRecord, 1)->Name("BM_DepthRecordDescriptor");
BENCHMARK_TEMPLATE(BM_DepthRecord, 2)->Name("BM_DepthRecordStatic");

}  // namespace

int main(int argc, char** argv) {
  // Refuses to run if the three sizes disagree, because the paths would then write different byte
  // counts into buffers sized kStreamSize. The message prints only the description's size and the
  // hand-written size.
  if (CBenchField::m_Describe.StreamSize != kStreamSize || TQbnCodec<CBenchField>::kStreamSize != kStreamSize) {
    fprintf(stderr, "stream sizes differ: %d and %d\n", CBenchField::m_Describe.StreamSize, kStreamSize);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Ratios are printed only when the hand-written row ran with a positive time, and a row filtered
  // out of the run is skipped. For example, 60 ns against 50 ns prints 1.20x.
  auto hand = reporter.times.find("BM_HandWrittenCodec");
  if (hand != reporter.times.end() && hand->second > 0) {
    const char* const kRows[][2] = {{"BM_DescriptorCodec", "compiled codec through the description"},
                                    {"BM_StaticCodec", "compiled codec by static type"},
                                    {"BM_TableCodec", "member table (the reference)"}};
    for (const auto& row : kRows) {
      auto it = reporter.times.find(row[0]);
      if (it == reporter.times.end()) continue;
      printf("%s / hand-written codec: %.2fx%s\n", row[1], it->second / hand->second,
             it == reporter.times.find("BM_TableCodec") ? "" : " (goal: within 1.2x)");
    }
  }
  benchmark::Shutdown();
  return 0;
}
