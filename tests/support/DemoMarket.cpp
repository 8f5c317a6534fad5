/*
 * Builds the test front's small market: one exchange, two instruments, their instrument records
 * and, for a subscribed instrument, its depth packages. Each record is a zeroed field struct whose
 * text members are copied in by Text and that front::Record then turns into a body. An update body
 * joins three such records: time header, last match, best prices. Listed checks names against the
 * same table that InstrumentRecords and DepthPackages read.
 */
#include "support/DemoMarket.h"

#include <cstdio>
#include <cstring>

#include "qbndata/QbnData.h"
#include "support/FrontRecords.h"

namespace demomarket {

const char kExchange[] = "QBEX";
const char* const kInstruments[2] = {"qb2701", "qb2703"};

namespace {

enum { TID_RTN_DEPTH_MARKET_DATA = 0xF101, TID_INTL_RTN_DEPTH_MARKET_DATA = 0xF103 };

// snprintf with size N cuts text longer than N-1 characters and still ends the field with a zero,
// so a long id cannot run past its member.
template <size_t N>
void Text(char (&target)[N], const char* text) {
  snprintf(target, N, "%s", text);
}

// Members not passed in stay zero; the body's records go header, match, best, in that order.
std::string Update(const char* instrument, const std::string& tradingDay, const char* time, int millisecond,
                   double lastPrice, int volume, double turnover, double openInterest, double bidPrice,
                   int bidVolume, double askPrice, int askVolume) {
  CQBNMarketDataUpdateTimeField header;
  memset(&header, 0, sizeof(header));
  Text(header.InstrumentID, instrument);
  Text(header.UpdateTime, time);
  header.UpdateMillisec = millisecond;
  Text(header.ActionDay, tradingDay.c_str());
  CQBNMarketDataLastMatchField match;
  memset(&match, 0, sizeof(match));
  match.LastPrice = lastPrice;
  match.Volume = volume;
  match.Turnover = turnover;
  match.OpenInterest = openInterest;
  CQBNMarketDataBestPriceField best;
  memset(&best, 0, sizeof(best));
  best.BidPrice1 = bidPrice;
  best.BidVolume1 = bidVolume;
  best.AskPrice1 = askPrice;
  best.AskVolume1 = askVolume;
  return front::Record(header) + front::Record(match) + front::Record(best);
}

}  // namespace

bool Listed(const std::string& instrument, const std::string& exchange) {
  // An empty exchange matches any exchange: ("qb2701", "") and ("qb2701", "QBEX") are listed,
  // while ("qb2701", "XX") is not.
  if (!exchange.empty() && exchange != kExchange) return false;
  for (const char* id : kInstruments) {
    if (instrument == id) return true;
  }
  return false;
}

std::vector<std::string> InstrumentRecords() {
  std::vector<std::string> records;
  for (int i = 0; i < 2; i++) {
    CQBNInstrumentField instrument;
    memset(&instrument, 0, sizeof(instrument));
    Text(instrument.InstrumentID, kInstruments[i]);
    Text(instrument.ExchangeID, kExchange);
    Text(instrument.InstrumentName, kInstruments[i]);
    Text(instrument.ExchangeInstID, kInstruments[i]);
    Text(instrument.ProductID, "qb");
    instrument.ProductClass = '1';
    instrument.DeliveryYear = 2027;
    // Gives 1 for the first instrument and 3 for the second.
    instrument.DeliveryMonth = 1 + 2 * i;
    instrument.VolumeMultiple = 10;
    instrument.PriceTick = 0.5;
    instrument.IsTrading = 1;
    records.push_back(front::Record(instrument));
  }
  return records;
}

std::vector<TPackage> DepthPackages(const char* instrument, const std::string& tradingDay) {
  CQBNDepthMarketDataField depth;
  memset(&depth, 0, sizeof(depth));
  Text(depth.TradingDay, tradingDay.c_str());
  Text(depth.ActionDay, tradingDay.c_str());
  Text(depth.InstrumentID, instrument);
  Text(depth.ExchangeID, kExchange);
  Text(depth.ExchangeInstID, instrument);
  Text(depth.UpdateTime, "09:30:00");
  depth.PreSettlementPrice = 4310;
  depth.PreClosePrice = 4312;
  depth.OpenPrice = 4315;
  depth.HighestPrice = 4325;
  depth.LowestPrice = 4311;
  depth.UpperLimitPrice = 4741;
  depth.LowerLimitPrice = 3879;
  depth.LastPrice = 4321;
  depth.Volume = 120;
  depth.Turnover = 5185200;
  depth.OpenInterest = 3400;
  double bid = 4320.5;
  double ask = 4322;
  double* bids[] = {&depth.BidPrice1, &depth.BidPrice2, &depth.BidPrice3, &depth.BidPrice4, &depth.BidPrice5};
  double* asks[] = {&depth.AskPrice1, &depth.AskPrice2, &depth.AskPrice3, &depth.AskPrice4, &depth.AskPrice5};
  int* bidVolumes[] = {&depth.BidVolume1, &depth.BidVolume2, &depth.BidVolume3, &depth.BidVolume4,
                       &depth.BidVolume5};
  int* askVolumes[] = {&depth.AskVolume1, &depth.AskVolume2, &depth.AskVolume3, &depth.AskVolume4,
                       &depth.AskVolume5};
  // Levels step half a unit outward from the best prices: bids 4320.5 down to 4318.5, asks 4322 up
  // to 4324, bid volumes 8 to 12, ask volumes 6 to 10.
  for (int level = 0; level < 5; level++) {
    *bids[level] = bid - 0.5 * level;
    *asks[level] = ask + 0.5 * level;
    *bidVolumes[level] = 8 + level;
    *askVolumes[level] = 6 + level;
  }
  std::vector<TPackage> packages;
  // The whole record goes first, because the two updates carry only the time, the last match and
  // the best prices, and every other member keeps its value from it.
  packages.push_back({TID_RTN_DEPTH_MARKET_DATA, front::Record(depth)});
  // The demo's order, a buy of 2 at 4321.5, now leads the bid.
  packages.push_back({TID_INTL_RTN_DEPTH_MARKET_DATA, Update(instrument, tradingDay, "09:30:00", 500, 4321.5, 122,
                                                             5271630, 3401, 4321.5, 2, 4322, 6)});
  // Last price rises to 4322 and volume to 125; the bid stays 4321.5 for 2 while the best ask
  // moves to 4322.5 for 4.
  packages.push_back({TID_INTL_RTN_DEPTH_MARKET_DATA, Update(instrument, tradingDay, "09:30:01", 0, 4322, 125,
                                                             5284596, 3402, 4321.5, 2, 4322.5, 4)});
  return packages;
}

}  // namespace demomarket
