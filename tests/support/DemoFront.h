// A test front that answers like a small front server: client
// authentication with a 128-character challenge (the answer checked with
// OpenSSL), login with a trading day and a session id, logout, the
// instrument query with a couple of instruments, order insertion with its
// response and an order notice, and market-data subscriptions: each
// instrument it lists is answered with a whole depth record and two
// incremental updates. Before a login every other request is refused with
// ErrorID 4 "not logged in". Responses of the dialog and query series are
// numbered from 1 in every session; the private topic numbers on from the
// count the login brings, or from 1 when that count is of another trading
// day. Used by the demo's front executable and the sample session tests.
#ifndef QBNC_TESTS_SUPPORT_DEMOFRONT_H
#define QBNC_TESTS_SUPPORT_DEMOFRONT_H

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/AuthAnswer.h"
#include "support/TestFront.h"

class CDemoFront {
 public:
  enum {
    TID_REQ_USER_LOGIN = 0x3000,
    TID_RSP_USER_LOGIN = 0x3001,
    TID_REQ_USER_LOGOUT = 0x3002,
    TID_RSP_USER_LOGOUT = 0x3003,
    TID_REQ_AUTHENTICATE = 0x3010,
    TID_RSP_AUTHENTICATE = 0x3011,
    TID_REQ_ORDER_INSERT = 0x4000,
    TID_RSP_ORDER_INSERT = 0x4001,
    TID_REQ_SUB_MARKET_DATA = 0x4401,
    TID_RSP_SUB_MARKET_DATA = 0x4402,
    TID_REQ_QRY_INSTRUMENT = 0x802E,
    TID_RSP_QRY_INSTRUMENT = 0x802F,
    TID_RTN_ORDER = 0xF001,
    TID_RTN_DEPTH_MARKET_DATA = 0xF101,
    TID_INTL_RTN_DEPTH_MARKET_DATA = 0xF103
  };
  // Depth packages sent for every listed instrument subscribed: one whole
  // record, then two updates.
  enum { DEPTH_PACKAGES_PER_INSTRUMENT = 3 };
  // The ErrorID of a request refused because the session has not logged in.
  enum { ERROR_NOT_LOGGED_IN = 4 };

  // authCode empty: logins need no authentication, and any authentication
  // succeeds.
  explicit CDemoFront(const std::string& authCode = "QBNCDEMOAUTHCODE", const std::string& tradingDay = "20261215")
      : m_strAuthCode(authCode), m_strTradingDay(tradingDay), m_random(std::random_device()()) {
    m_front.SetPackageHandler([this](CTestFront& front, const front::TPackage& package) { Handle(front, package); });
  }

  CTestFront& Front() { return m_front; }
  std::string Location() const { return m_front.Location(); }
  int GetPort() const { return m_front.GetPort(); }
  // Order inserts answered so far, counting the one being answered.
  int OrdersAnswered() const { return m_nOrders.load(); }
  // Depth packages sent so far.
  int DepthPackagesSent() const { return m_nDepthPackages.load(); }

  // One field: the record's id and its packed stream.
  template <class TField>
  static std::string Field(TField& record) {
    std::string stream(static_cast<size_t>(TField::m_Describe.StreamSize), '\0');
    TField::m_Describe.StructToStream(reinterpret_cast<char*>(&record), &stream[0]);
    return front::Field(TField::m_Describe.FieldID, stream);
  }

  // The first record of the type in a package body; false when it has none.
  template <class TField>
  static bool Decode(const std::string& body, TField* record) {
    std::vector<TField> records = DecodeAll<TField>(body);
    if (records.empty()) {
      memset(record, 0, sizeof(*record));
      return false;
    }
    *record = records.front();
    return true;
  }

  // Every record of the type in a package body, in order, up to the first
  // field whose length runs past the body.
  template <class TField>
  static std::vector<TField> DecodeAll(const std::string& body) {
    std::vector<TField> records;
    size_t at = 0;
    while (at + 4 <= body.size()) {
      unsigned id = front::Get16(body, at);
      size_t size = front::Get16(body, at + 2);
      if (at + 4 + size > body.size()) break;
      if (id == TField::m_Describe.FieldID) {
        TField record;
        memset(&record, 0, sizeof(record));
        TField::m_Describe.StreamToStruct(reinterpret_cast<char*>(&record), body.data() + at + 4,
                                          static_cast<int>(size));
        records.push_back(record);
      }
      at += 4 + size;
    }
    return records;
  }

  static std::string RspInfo(int errorId, const char* message) {
    CQBNRspInfoField info;
    memset(&info, 0, sizeof(info));
    info.ErrorID = errorId;
    snprintf(info.ErrorMsg, sizeof(info.ErrorMsg), "%s", message);
    return Field(info);
  }

 private:
  template <size_t N>
  static void Text(char (&target)[N], const char* text) {
    snprintf(target, N, "%s", text);
  }

  // Copies the members of source that target has too, by name.
  template <class TTarget, class TSource>
  static void CopyByName(TTarget* target, const TSource* source) {
    const CFieldDescribe& to = TTarget::m_Describe;
    const CFieldDescribe& from = TSource::m_Describe;
    for (int i = 0; i < to.MemberCount; i++) {
      for (int j = 0; j < from.MemberCount; j++) {
        const TMemberDesc& t = to.Members[i];
        const TMemberDesc& f = from.Members[j];
        if (strcmp(t.szName, f.szName) != 0 || t.nType != f.nType || t.nSize != f.nSize) continue;
        memcpy(reinterpret_cast<char*>(target) + t.nStructOffset,
               reinterpret_cast<const char*>(source) + f.nStructOffset, static_cast<size_t>(t.nSize));
      }
    }
  }

  void Reply(CTestFront& front, uint16_t series, uint32_t number, uint32_t tid, uint32_t requestId,
             const std::string& body) {
    front::TPackage package;
    package.series = series;
    package.number = number;
    package.tid = tid;
    package.requestId = requestId;
    package.body = body;
    front.SendPackage(package);
  }

  void Dialog(CTestFront& front, uint32_t tid, uint32_t requestId, const std::string& body) {
    Reply(front, 1, ++m_nDialog, tid, requestId, body);
  }

  void Handle(CTestFront& front, const front::TPackage& package) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Every connection is a new session: its dialog and query responses are
    // numbered from 1 again.
    int connection = front.Accepted();
    if (connection != m_nConnection) {
      m_nConnection = connection;
      m_nDialog = 0;
      m_nQuery = 0;
      m_nPrivate = -1;
      m_bAuthenticated = false;
      m_bLoggedIn = false;
      m_strChallenge.clear();
    }
    // Before a login only the session's own requests are served.
    bool sessionRequest =
        package.tid == TID_REQ_AUTHENTICATE || package.tid == TID_REQ_USER_LOGIN || package.tid == TID_REQ_USER_LOGOUT;
    if (!sessionRequest && !m_bLoggedIn) {
      Refuse(front, package);
      return;
    }
    switch (package.tid) {
      case TID_REQ_AUTHENTICATE: Authenticate(front, package); break;
      case TID_REQ_USER_LOGIN: Login(front, package); break;
      case TID_REQ_USER_LOGOUT: Logout(front, package); break;
      case TID_REQ_QRY_INSTRUMENT: QueryInstruments(front, package); break;
      case TID_REQ_ORDER_INSERT: InsertOrder(front, package); break;
      case TID_REQ_SUB_MARKET_DATA: SubscribeMarketData(front, package); break;
      default: break;
    }
  }

  // Where the response to a request goes: its TID and series, 0 for the
  // market-data subscriptions, which fronts answer outside any series.
  // False for a TID that is no request the library sends.
  static bool ResponseTo(uint32_t request, uint32_t* response, uint16_t* series) {
    enum { SERIES_DIALOG = 1, SERIES_QUERY = 4 };
    struct TRoute {
      uint32_t request;
      uint32_t response;
      uint16_t series;
    };
    static const TRoute kRoutes[] = {
#define QBNC_REQUEST(operation, record, requestTid, responseTid, flow) {requestTid, responseTid, SERIES_##flow},
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
        {0x4401, 0x4402, 0}, {0x4403, 0x4404, 0}, {0x4405, 0x4406, 0},
        {0x4407, 0x4408, 0}, {0x4409, 0x440A, 0}, {0x440B, 0x440C, 0},
    };
    for (const TRoute& route : kRoutes) {
      if (route.request != request) continue;
      *response = route.response;
      *series = route.series;
      return true;
    }
    return false;
  }

  // A request before a login: its response says so, and nothing else
  // happens. The order and the subscription get their records back, as
  // their responses carry them.
  void Refuse(CTestFront& front, const front::TPackage& package) {
    if (package.tid == TID_REQ_SUB_MARKET_DATA) {
      SubscribeMarketData(front, package, true);
      return;
    }
    uint32_t response = 0;
    uint16_t series = 0;
    if (!ResponseTo(package.tid, &response, &series)) return;
    std::string body = NotLoggedIn();
    CQBNInputOrderField input;
    if (package.tid == TID_REQ_ORDER_INSERT && Decode(package.body, &input)) body += Field(input);
    uint32_t number = 0;
    if (series == 1) number = ++m_nDialog;
    if (series == 4) number = ++m_nQuery;
    Reply(front, series, number, response, package.requestId, body);
  }

  static std::string NotLoggedIn() { return RspInfo(ERROR_NOT_LOGGED_IN, "not logged in"); }

  void Authenticate(CTestFront& front, const front::TPackage& package) {
    CQBNAuthenticationInfoField info;
    if (!Decode(package.body, &info)) return;
    if (info.AuthInfo[0] == '\0') {
      static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
      m_strChallenge.clear();
      for (int i = 0; i < 128; i++) m_strChallenge += kLetters[m_random() % 62];
      Text(info.AuthInfo, m_strChallenge.c_str());
      info.IsResult = 0;
      Dialog(front, TID_RSP_AUTHENTICATE, package.requestId, RspInfo(0, "") + Field(info));
      return;
    }
    // Without a code of its own the front takes any answer to its challenge.
    bool right = !m_strChallenge.empty() &&
                 (m_strAuthCode.empty() || std::string(info.AuthInfo, strnlen(info.AuthInfo, sizeof(info.AuthInfo))) ==
                                               ExpectedAuthAnswer(m_strAuthCode, m_strChallenge));
    m_bAuthenticated = right;
    m_strChallenge.clear();
    info.AuthInfo[0] = '\0';
    info.IsResult = 1;
    Dialog(front, TID_RSP_AUTHENTICATE, package.requestId,
           RspInfo(right ? 0 : 63, right ? "" : "authentication failed") + Field(info));
  }

  void Login(CTestFront& front, const front::TPackage& package) {
    CQBNReqUserLoginField request;
    if (!Decode(package.body, &request)) return;
    // The login tells how much the client has of the private topic: its
    // notices number on from there. A count of another trading day counts
    // nothing here: the day's topic starts again from 1.
    bool sameDay =
        std::string(request.TradingDay, strnlen(request.TradingDay, sizeof(request.TradingDay))) == m_strTradingDay;
    m_nPrivate = -1;
    for (const CQBNDisseminationField& resume : DecodeAll<CQBNDisseminationField>(package.body)) {
      if (resume.SequenceSeries == 2 && resume.SequenceNo >= 0) m_nPrivate = sameDay ? resume.SequenceNo : 0;
    }
    CQBNRspUserLoginField login;
    memset(&login, 0, sizeof(login));
    Text(login.TradingDay, m_strTradingDay.c_str());
    Text(login.LoginTime, "09:00:00");
    memcpy(login.BrokerID, request.BrokerID, sizeof(login.BrokerID));
    memcpy(login.UserID, request.UserID, sizeof(login.UserID));
    Text(login.SystemName, "QBNC test front");
    login.FrontID = 1;
    login.SessionID = ++m_nSessions;
    Text(login.MaxOrderRef, "1");
    bool refused = !m_strAuthCode.empty() && !m_bAuthenticated;
    m_bLoggedIn = !refused;
    Dialog(front, TID_RSP_USER_LOGIN, package.requestId,
           RspInfo(refused ? 3 : 0, refused ? "not authenticated" : "") + Field(login));
  }

  // Always answered, logged in or not; the session is not logged in after
  // it.
  void Logout(CTestFront& front, const front::TPackage& package) {
    CQBNUserLogoutField logout;
    Decode(package.body, &logout);
    m_bLoggedIn = false;
    Dialog(front, TID_RSP_USER_LOGOUT, package.requestId, RspInfo(0, "") + Field(logout));
  }

  static bool Listed(const char* instrument) {
    for (const char* id : kInstruments) {
      if (strcmp(id, instrument) == 0) return true;
    }
    return false;
  }

  void QueryInstruments(CTestFront& front, const front::TPackage& package) {
    std::string body = RspInfo(0, "");
    const char* const* kIds = kInstruments;
    for (int i = 0; i < 2; i++) {
      CQBNInstrumentField instrument;
      memset(&instrument, 0, sizeof(instrument));
      Text(instrument.InstrumentID, kIds[i]);
      Text(instrument.ExchangeID, "QBEX");
      Text(instrument.InstrumentName, kIds[i]);
      Text(instrument.ExchangeInstID, kIds[i]);
      Text(instrument.ProductID, "qb");
      instrument.ProductClass = '1';
      instrument.DeliveryYear = 2027;
      instrument.DeliveryMonth = 1 + 2 * i;
      instrument.VolumeMultiple = 10;
      instrument.PriceTick = 0.5;
      instrument.IsTrading = 1;
      body += Field(instrument);
    }
    Reply(front, 4, ++m_nQuery, TID_RSP_QRY_INSTRUMENT, package.requestId, body);
  }

  void InsertOrder(CTestFront& front, const front::TPackage& package) {
    CQBNInputOrderField input;
    if (!Decode(package.body, &input)) return;
    // Counted before the replies go out: a client that has seen them must
    // find the count.
    m_nOrders++;
    Dialog(front, TID_RSP_ORDER_INSERT, package.requestId, RspInfo(0, "") + Field(input));
    CQBNOrderField order;
    memset(&order, 0, sizeof(order));
    CopyByName(&order, &input);
    snprintf(order.OrderSysID, sizeof(order.OrderSysID), "%12d", ++m_nOrderSysID);
    order.OrderStatus = '3';  // not traded, queueing
    Text(order.StatusMsg, "accepted");
    // On the private topic when the client has subscribed it, else outside
    // any series.
    if (m_nPrivate >= 0) {
      Reply(front, 2, static_cast<uint32_t>(++m_nPrivate), TID_RTN_ORDER, 0, Field(order));
    } else {
      Reply(front, 0, 0, TID_RTN_ORDER, 0, Field(order));
    }
  }

  // Each specific-instrument record of the request is answered in one
  // response; unless refused, those of listed instruments then get their
  // market data outside any series, as fronts send it.
  void SubscribeMarketData(CTestFront& front, const front::TPackage& package, bool refused = false) {
    std::string response = refused ? NotLoggedIn() : RspInfo(0, "");
    std::vector<std::string> subscribed;
    for (CQBNSpecificInstrumentField& instrument : DecodeAll<CQBNSpecificInstrumentField>(package.body)) {
      response += Field(instrument);
      if (!refused && Listed(instrument.InstrumentID)) subscribed.push_back(instrument.InstrumentID);
    }
    Reply(front, 0, 0, TID_RSP_SUB_MARKET_DATA, package.requestId, response);
    for (const std::string& instrument : subscribed) SendMarketData(front, instrument.c_str());
  }

  // A whole depth record, then two updates that each carry the time, the
  // last match and the best prices: the other members stay as the whole
  // record set them.
  void SendMarketData(CTestFront& front, const char* instrument) {
    CQBNDepthMarketDataField depth;
    memset(&depth, 0, sizeof(depth));
    Text(depth.TradingDay, m_strTradingDay.c_str());
    Text(depth.ActionDay, m_strTradingDay.c_str());
    Text(depth.InstrumentID, instrument);
    Text(depth.ExchangeID, "QBEX");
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
    for (int level = 0; level < 5; level++) {
      *bids[level] = bid - 0.5 * level;
      *asks[level] = ask + 0.5 * level;
      *bidVolumes[level] = 8 + level;
      *askVolumes[level] = 6 + level;
    }
    MarketData(front, TID_RTN_DEPTH_MARKET_DATA, Field(depth));

    // The demo's order, a buy of 2 at 4321.5, now leads the bid.
    MarketData(front, TID_INTL_RTN_DEPTH_MARKET_DATA,
               Update(instrument, "09:30:00", 500, 4321.5, 122, 5271630, 3401, 4321.5, 2, 4322, 6));
    MarketData(front, TID_INTL_RTN_DEPTH_MARKET_DATA,
               Update(instrument, "09:30:01", 0, 4322, 125, 5284596, 3402, 4321.5, 2, 4322.5, 4));
  }

  std::string Update(const char* instrument, const char* time, int millisecond, double lastPrice, int volume,
                     double turnover, double openInterest, double bidPrice, int bidVolume, double askPrice,
                     int askVolume) {
    CQBNMarketDataUpdateTimeField header;
    memset(&header, 0, sizeof(header));
    Text(header.InstrumentID, instrument);
    Text(header.UpdateTime, time);
    header.UpdateMillisec = millisecond;
    Text(header.ActionDay, m_strTradingDay.c_str());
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
    return Field(header) + Field(match) + Field(best);
  }

  void MarketData(CTestFront& front, uint32_t tid, const std::string& body) {
    // Counted before it goes out: a client that has seen it must find the
    // count.
    m_nDepthPackages++;
    Reply(front, 0, 0, tid, 0, body);
  }

  static constexpr const char* kInstruments[2] = {"qb2701", "qb2703"};

  std::mutex m_lock;
  std::string m_strAuthCode;
  std::string m_strTradingDay;
  std::mt19937 m_random;
  std::string m_strChallenge;
  int m_nConnection = 0;
  bool m_bAuthenticated = false;
  bool m_bLoggedIn = false;
  uint32_t m_nDialog = 0;
  uint32_t m_nQuery = 0;
  long long m_nPrivate = -1;
  int m_nSessions = 0;
  int m_nOrderSysID = 0;
  std::atomic<int> m_nOrders{0};
  std::atomic<int> m_nDepthPackages{0};
  // Last: its thread, which runs Handle, stops before the rest goes.
  CTestFront m_front;
};

#endif
