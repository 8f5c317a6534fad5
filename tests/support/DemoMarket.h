// The market the test front lists: one exchange with two instruments, their
// instrument records, and the depth market data it sends for each.
#ifndef QBNC_TESTS_SUPPORT_DEMOMARKET_H
#define QBNC_TESTS_SUPPORT_DEMOMARKET_H

#include <cstdint>
#include <string>
#include <vector>

namespace demomarket {

extern const char kExchange[];
extern const char* const kInstruments[2];

// Whether the front lists the instrument; an exchange that is not empty
// must be the front's.
bool Listed(const std::string& instrument, const std::string& exchange);

// The instrument records the instrument query answers with.
std::vector<std::string> InstrumentRecords();

struct TPackage {
  uint32_t tid;
  std::string body;
};

// For a subscribed instrument: a whole depth record, then two updates that
// each carry the time, the last match and the best prices (the other
// members stay as the whole record set them).
std::vector<TPackage> DepthPackages(const char* instrument, const std::string& tradingDay);

}  // namespace demomarket

#endif
