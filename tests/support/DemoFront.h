// A test front that answers like a small front server, for many sessions
// at once, each with its own state: client authentication with a
// 128-character challenge (the answer checked with OpenSSL), login with a
// trading day and a session id, logout, the instrument query, order
// insertion (a response and an order notice), the order query, the order
// action (cancelling), and the market-data subscriptions: each instrument
// it lists is answered with a whole depth record and two incremental
// updates. Every other request gets its response with an error saying the
// front does not serve it; before a login every request but
// authentication, login and logout is refused with ErrorID 4 "not logged
// in". Responses of the dialog and query series are numbered from 1 in
// every session. Each user's order notices of the trading day are kept for
// the front's whole run and resumed on the private topic as each login
// asks. Used by the demo's front executable and the session tests.
#ifndef QBNC_TESTS_SUPPORT_DEMOFRONT_H
#define QBNC_TESTS_SUPPORT_DEMOFRONT_H

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/AuthAnswer.h"
#include "support/SessionFront.h"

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
    TID_REQ_ORDER_ACTION = 0x4006,
    TID_RSP_ORDER_ACTION = 0x4007,
    TID_REQ_SUB_MARKET_DATA = 0x4401,
    TID_REQ_UNSUB_MARKET_DATA = 0x4403,
    TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE = 0x4405,
    TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE = 0x4407,
    TID_REQ_SUB_FOR_QUOTE_RSP = 0x4409,
    TID_REQ_UNSUB_FOR_QUOTE_RSP = 0x440B,
    TID_REQ_QRY_ORDER = 0x8000,
    TID_RSP_QRY_ORDER = 0x8001,
    TID_REQ_QRY_INSTRUMENT = 0x802E,
    TID_RSP_QRY_INSTRUMENT = 0x802F,
    TID_RTN_ORDER = 0xF001,
    TID_RTN_DEPTH_MARKET_DATA = 0xF101,
    TID_INTL_RTN_DISSEMINATION = 0xF102,
    TID_INTL_RTN_DEPTH_MARKET_DATA = 0xF103
  };
  // Depth packages sent for every listed instrument subscribed: one whole
  // record, then two updates.
  enum { DEPTH_PACKAGES_PER_INSTRUMENT = 3 };
  // The ErrorIDs it answers with.
  enum {
    ERROR_NOT_AUTHENTICATED = 3,
    ERROR_NOT_LOGGED_IN = 4,
    ERROR_INSTRUMENT_NOT_FOUND = 16,
    ERROR_EXCHANGE_NOT_FOUND = 17,
    ERROR_ORDER_NOT_FOUND = 25,
    ERROR_ORDER_NOT_CANCELLABLE = 26,
    ERROR_AUTHENTICATION_FAILED = 63,
    ERROR_NOT_SERVED = 90
  };
  enum { FRONT_ID = 1 };

  // authCode empty: logins need no authentication, and any authentication
  // succeeds. port 0: one the system chooses. record: keep every package
  // received, for the tests (the executable keeps none).
  explicit CDemoFront(const std::string& authCode = "QBNCDEMOAUTHCODE", const std::string& tradingDay = "20261215",
                      int port = 0, bool record = true)
      : m_strAuthCode(authCode),
        m_strTradingDay(tradingDay),
        m_random(std::random_device()()),
        m_front(
            port, record, [this](int connection, const front::TPackage& package) { Handle(connection, package); },
            [this](int connection) {
              std::lock_guard<std::mutex> guard(m_lock);
              m_sessions.erase(connection);
            }) {}

  CSessionFront& Front() { return m_front; }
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

  // A session: one connection's state.
  struct TSession {
    uint32_t dialog = 0;  // the last numbers of series 1 and 4
    uint32_t query = 0;
    std::string challenge;
    bool authenticated = false;
    bool loggedIn = false;
    std::string user;  // broker and user of the login
    int sessionId = 0;
    bool privateTopic = false;  // the login asked for the private topic
  };

  // What the front keeps of a user for its whole run: the orders of the
  // day as they stand, and the private topic, whose notice n is
  // notices[n - 1].
  struct TUser {
    std::vector<CQBNOrderField> orders;
    std::vector<std::string> notices;
  };

  // A frame's content holds 4096 bytes: the compression header and the
  // package header leave this much for a body.
  enum { MAX_BODY = 4096 - 2 - 20 };

  void Reply(int connection, uint16_t series, uint32_t number, uint32_t tid, uint32_t requestId,
             const std::string& body, uint8_t chain = 'L') {
    front::TPackage package;
    package.series = series;
    package.number = number;
    package.tid = tid;
    package.requestId = requestId;
    package.chain = chain;
    package.body = body;
    m_front.SendPackage(connection, package);
  }

  // The next number of the series of a response, 0 outside any series.
  static uint32_t Next(TSession& session, uint16_t series) {
    if (series == 1) return ++session.dialog;
    if (series == 4) return ++session.query;
    return 0;
  }

  // A response of any number of records: each package carries the
  // information and as many records as fit, chained to the next; no record
  // still gives one package.
  void Respond(int connection, TSession& session, uint16_t series, uint32_t tid, uint32_t requestId,
               const std::string& info, const std::vector<std::string>& records) {
    std::string body = info;
    size_t inBody = 0;
    for (const std::string& record : records) {
      if (inBody > 0 && body.size() + record.size() > MAX_BODY) {
        Reply(connection, series, Next(session, series), tid, requestId, body, 'C');
        body = info;
        inBody = 0;
      }
      body += record;
      inBody++;
    }
    Reply(connection, series, Next(session, series), tid, requestId, body);
  }

  void Dialog(int connection, TSession& session, uint32_t tid, uint32_t requestId, const std::string& body) {
    Reply(connection, 1, Next(session, 1), tid, requestId, body);
  }

  // A received text, which may fill its array without a terminator.
  template <size_t N>
  static std::string Trimmed(const char (&text)[N]) {
    return std::string(text, strnlen(text, N));
  }

  void Handle(int connection, const front::TPackage& package) {
    std::lock_guard<std::mutex> guard(m_lock);
    TSession& session = m_sessions[connection];
    uint32_t response = 0;
    uint16_t series = 0;
    // Nothing the library sends as a request: a notice of its own (the
    // multicast channel ready, say), which fronts take without an answer.
    if (!ResponseTo(package.tid, &response, &series)) return;
    // Before a login only the session's own requests are served.
    bool sessionRequest =
        package.tid == TID_REQ_AUTHENTICATE || package.tid == TID_REQ_USER_LOGIN || package.tid == TID_REQ_USER_LOGOUT;
    if (!sessionRequest && !session.loggedIn) {
      Refuse(connection, session, package, response, series);
      return;
    }
    switch (package.tid) {
      case TID_REQ_AUTHENTICATE: Authenticate(connection, session, package); break;
      case TID_REQ_USER_LOGIN: Login(connection, session, package); break;
      case TID_REQ_USER_LOGOUT: Logout(connection, session, package); break;
      case TID_REQ_QRY_INSTRUMENT: QueryInstruments(connection, session, package); break;
      case TID_REQ_QRY_ORDER: QueryOrders(connection, session, package); break;
      case TID_REQ_ORDER_INSERT: InsertOrder(connection, session, package); break;
      case TID_REQ_ORDER_ACTION: ActOnOrder(connection, session, package); break;
      case TID_REQ_SUB_MARKET_DATA:
      case TID_REQ_UNSUB_MARKET_DATA:
      case TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE:
      case TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE:
      case TID_REQ_SUB_FOR_QUOTE_RSP:
      case TID_REQ_UNSUB_FOR_QUOTE_RSP: Subscribe(connection, package, response, nullptr); break;
      default:
        // Answered all the same, so that no application waits for ever.
        Respond(connection, session, series, response, package.requestId,
                RspInfo(ERROR_NOT_SERVED, "not served by the test front"), {});
        break;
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
        // Sent at once, outside the request table.
        {TID_REQ_USER_LOGIN, TID_RSP_USER_LOGIN, SERIES_DIALOG}, {TID_REQ_AUTHENTICATE, TID_RSP_AUTHENTICATE, SERIES_DIALOG},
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
  // happens. The order and the subscriptions get their records back, as
  // their responses carry them.
  void Refuse(int connection, TSession& session, const front::TPackage& package, uint32_t response,
              uint16_t series) {
    if (series == 0) {
      Subscribe(connection, package, response, "not logged in");
      return;
    }
    std::vector<std::string> records;
    CQBNInputOrderField input;
    if (package.tid == TID_REQ_ORDER_INSERT && Decode(package.body, &input)) records.push_back(Field(input));
    Respond(connection, session, series, response, package.requestId, NotLoggedIn(), records);
  }

  static std::string NotLoggedIn() { return RspInfo(ERROR_NOT_LOGGED_IN, "not logged in"); }

  void Authenticate(int connection, TSession& session, const front::TPackage& package) {
    CQBNAuthenticationInfoField info;
    if (!Decode(package.body, &info)) return;
    if (info.AuthInfo[0] == '\0') {
      static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
      session.challenge.clear();
      for (int i = 0; i < 128; i++) session.challenge += kLetters[m_random() % 62];
      Text(info.AuthInfo, session.challenge.c_str());
      info.IsResult = 0;
      Dialog(connection, session, TID_RSP_AUTHENTICATE, package.requestId, RspInfo(0, "") + Field(info));
      return;
    }
    // Without a code of its own the front takes any answer to its challenge.
    bool right = !session.challenge.empty() &&
                 (m_strAuthCode.empty() || Trimmed(info.AuthInfo) == ExpectedAuthAnswer(m_strAuthCode, session.challenge));
    session.authenticated = right;
    session.challenge.clear();
    info.AuthInfo[0] = '\0';
    info.IsResult = 1;
    Dialog(connection, session, TID_RSP_AUTHENTICATE, package.requestId,
           RspInfo(right ? 0 : ERROR_AUTHENTICATION_FAILED, right ? "" : "authentication failed") + Field(info));
  }

  void Login(int connection, TSession& session, const front::TPackage& package) {
    CQBNReqUserLoginField request;
    if (!Decode(package.body, &request)) return;
    // How much of the private topic the client has: -2 when it does not
    // ask for the topic.
    long long resume = -2;
    for (const CQBNDisseminationField& point : DecodeAll<CQBNDisseminationField>(package.body)) {
      if (point.SequenceSeries == 2) resume = point.SequenceNo;
    }
    CQBNRspUserLoginField login;
    memset(&login, 0, sizeof(login));
    Text(login.TradingDay, m_strTradingDay.c_str());
    Text(login.LoginTime, "09:00:00");
    memcpy(login.BrokerID, request.BrokerID, sizeof(login.BrokerID));
    memcpy(login.UserID, request.UserID, sizeof(login.UserID));
    Text(login.SystemName, "QBNC test front");
    login.FrontID = FRONT_ID;
    login.SessionID = ++m_nSessions;
    Text(login.MaxOrderRef, "1");
    bool refused = !m_strAuthCode.empty() && !session.authenticated;
    session.loggedIn = !refused;
    session.sessionId = login.SessionID;
    session.user = Trimmed(request.BrokerID) + "/" + Trimmed(request.UserID);
    session.privateTopic = !refused && resume != -2;
    Dialog(connection, session, TID_RSP_USER_LOGIN, package.requestId,
           RspInfo(refused ? ERROR_NOT_AUTHENTICATED : 0, refused ? "not authenticated" : "") + Field(login));
    if (session.privateTopic) ResumePrivateTopic(connection, session, resume, Trimmed(request.TradingDay) == m_strTradingDay);
  }

  // After the login's response: the notices the client does not have, as
  // its resume point asks. A count of another trading day counts nothing
  // of this one. Where the client's count is not where the replay starts,
  // the dissemination notice first sets it there, so that the replay, or
  // the next new notice, follows it without a gap.
  void ResumePrivateTopic(int connection, TSession& session, long long resume, bool sameDay) {
    const std::vector<std::string>& notices = m_users[session.user].notices;
    long long held = static_cast<long long>(notices.size());
    long long from;
    if (resume < 0) {
      from = held;  // only what is new
    } else if (!sameDay) {
      from = 0;
    } else {
      from = resume < held ? resume : held;
    }
    if (!(sameDay && resume > 0 && resume <= held)) {
      CQBNDisseminationField point;
      memset(&point, 0, sizeof(point));
      point.SequenceSeries = 2;
      point.SequenceNo = static_cast<int>(from);
      Reply(connection, 0, 0, TID_INTL_RTN_DISSEMINATION, 0, Field(point));
    }
    for (long long n = from; n < held; n++) {
      Reply(connection, 2, static_cast<uint32_t>(n + 1), TID_RTN_ORDER, 0, notices[static_cast<size_t>(n)]);
    }
  }

  // Always answered, logged in or not; the session is not logged in after
  // it.
  void Logout(int connection, TSession& session, const front::TPackage& package) {
    CQBNUserLogoutField logout;
    Decode(package.body, &logout);
    session.loggedIn = false;
    session.privateTopic = false;
    Dialog(connection, session, TID_RSP_USER_LOGOUT, package.requestId, RspInfo(0, "") + Field(logout));
  }

  static bool Listed(const char* instrument, const char* exchange) {
    if (exchange[0] != '\0' && strcmp(exchange, kExchange) != 0) return false;
    for (const char* id : kInstruments) {
      if (strcmp(id, instrument) == 0) return true;
    }
    return false;
  }

  void QueryInstruments(int connection, TSession& session, const front::TPackage& package) {
    std::vector<std::string> records;
    const char* const* kIds = kInstruments;
    for (int i = 0; i < 2; i++) {
      CQBNInstrumentField instrument;
      memset(&instrument, 0, sizeof(instrument));
      Text(instrument.InstrumentID, kIds[i]);
      Text(instrument.ExchangeID, kExchange);
      Text(instrument.InstrumentName, kIds[i]);
      Text(instrument.ExchangeInstID, kIds[i]);
      Text(instrument.ProductID, "qb");
      instrument.ProductClass = '1';
      instrument.DeliveryYear = 2027;
      instrument.DeliveryMonth = 1 + 2 * i;
      instrument.VolumeMultiple = 10;
      instrument.PriceTick = 0.5;
      instrument.IsTrading = 1;
      records.push_back(Field(instrument));
    }
    Respond(connection, session, 4, TID_RSP_QRY_INSTRUMENT, package.requestId, RspInfo(0, ""), records);
  }

  // A text of a query narrows it when it is not empty.
  template <size_t N>
  static bool Narrows(const char (&wanted)[N], const char (&have)[N]) {
    return wanted[0] != '\0' && strncmp(wanted, have, N) != 0;
  }

  // The user's orders of the day that the query names, as they stand.
  void QueryOrders(int connection, TSession& session, const front::TPackage& package) {
    CQBNQryOrderField query;
    Decode(package.body, &query);
    std::vector<std::string> records;
    for (CQBNOrderField& order : m_users[session.user].orders) {
      if (Narrows(query.BrokerID, order.BrokerID) || Narrows(query.InvestorID, order.InvestorID) ||
          Narrows(query.InstrumentID, order.InstrumentID) || Narrows(query.ExchangeID, order.ExchangeID) ||
          Narrows(query.OrderSysID, order.OrderSysID)) {
        continue;
      }
      records.push_back(Field(order));
    }
    Respond(connection, session, 4, TID_RSP_QRY_ORDER, package.requestId, RspInfo(0, ""), records);
  }

  void InsertOrder(int connection, TSession& session, const front::TPackage& package) {
    CQBNInputOrderField input;
    if (!Decode(package.body, &input)) return;
    // Counted before the replies go out: a client that has seen them must
    // find the count.
    m_nOrders++;
    Dialog(connection, session, TID_RSP_ORDER_INSERT, package.requestId, RspInfo(0, "") + Field(input));
    CQBNOrderField order;
    memset(&order, 0, sizeof(order));
    CopyByName(&order, &input);
    // A front knows an order by the session that sent it and its
    // reference, or by its system id.
    order.FrontID = FRONT_ID;
    order.SessionID = session.sessionId;
    snprintf(order.OrderSysID, sizeof(order.OrderSysID), "%12d", ++m_nOrderSysID);
    Text(order.TradingDay, m_strTradingDay.c_str());
    Text(order.InsertDate, m_strTradingDay.c_str());
    Text(order.InsertTime, "09:30:00");
    order.VolumeTotal = order.VolumeTotalOriginal;
    order.OrderStatus = '3';  // not traded, queueing
    Text(order.StatusMsg, "accepted");
    m_users[session.user].orders.push_back(order);
    Notify(connection, session, order);
  }

  // Cancels one of the user's orders, named by its system id (and
  // exchange), or by its reference and the session that sent it (this one
  // when the action names none).
  void ActOnOrder(int connection, TSession& session, const front::TPackage& package) {
    CQBNInputOrderActionField action;
    Decode(package.body, &action);
    CQBNOrderField* target = nullptr;
    for (CQBNOrderField& order : m_users[session.user].orders) {
      bool named;
      if (action.OrderSysID[0] != '\0') {
        named = strncmp(action.OrderSysID, order.OrderSysID, sizeof(order.OrderSysID)) == 0 &&
                !Narrows(action.ExchangeID, order.ExchangeID);
      } else {
        int frontId = action.FrontID != 0 ? action.FrontID : FRONT_ID;
        int sessionId = action.SessionID != 0 ? action.SessionID : session.sessionId;
        named = action.OrderRef[0] != '\0' && strncmp(action.OrderRef, order.OrderRef, sizeof(order.OrderRef)) == 0 &&
                order.FrontID == frontId && order.SessionID == sessionId;
      }
      if (named) target = &order;
    }
    std::string echo = Field(action);
    if (target == nullptr) {
      Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
             RspInfo(ERROR_ORDER_NOT_FOUND, "order not found") + echo);
      return;
    }
    if (action.ActionFlag == '3') {
      Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
             RspInfo(ERROR_NOT_SERVED, "the test front only cancels orders") + echo);
      return;
    }
    if (target->OrderStatus == '5' || target->OrderStatus == '0') {
      Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
             RspInfo(ERROR_ORDER_NOT_CANCELLABLE, "order already cancelled or traded") + echo);
      return;
    }
    target->OrderStatus = '5';  // cancelled
    target->VolumeTotal = 0;
    Text(target->StatusMsg, "cancelled");
    Text(target->CancelTime, "09:30:05");
    CQBNOrderField order = *target;
    Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId, RspInfo(0, "") + echo);
    Notify(connection, session, order);
  }

  // An order notice goes on the user's private topic, to every session of
  // the user that subscribed it; a session that did not gets the notice of
  // its own order outside any series.
  void Notify(int connection, TSession& session, CQBNOrderField& order) {
    std::vector<std::string>& notices = m_users[session.user].notices;
    notices.push_back(Field(order));
    uint32_t number = static_cast<uint32_t>(notices.size());
    for (auto& entry : m_sessions) {
      const TSession& other = entry.second;
      if (!other.loggedIn || !other.privateTopic || other.user != session.user) continue;
      Reply(entry.first, 2, number, TID_RTN_ORDER, 0, notices.back());
    }
    if (!session.privateTopic) Reply(connection, 0, 0, TID_RTN_ORDER, 0, notices.back());
  }

  // Every record of a subscription or unsubscription gets a response of
  // its own, with an error for what the front does not list; refused (not
  // null): all of them with that message. The subscriptions of market
  // data then get the market data of what they named.
  void Subscribe(int connection, const front::TPackage& package, uint32_t response, const char* refused) {
    bool byExchange =
        package.tid == TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE || package.tid == TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE;
    std::vector<std::string> records;
    std::vector<bool> listed;
    if (byExchange) {
      for (CQBNExchangeField& exchange : DecodeAll<CQBNExchangeField>(package.body)) {
        records.push_back(Field(exchange));
        listed.push_back(strcmp(exchange.ExchangeID, kExchange) == 0);
      }
    } else {
      for (CQBNSpecificInstrumentField& instrument : DecodeAll<CQBNSpecificInstrumentField>(package.body)) {
        records.push_back(Field(instrument));
        listed.push_back(Listed(instrument.InstrumentID, instrument.ExchangeID));
      }
    }
    if (records.empty()) {
      Reply(connection, 0, 0, response, package.requestId,
            refused != nullptr ? NotLoggedIn() : RspInfo(0, ""));
      return;
    }
    std::vector<std::string> data;
    for (size_t i = 0; i < records.size(); i++) {
      std::string info;
      if (refused != nullptr) {
        info = NotLoggedIn();
      } else if (listed[i]) {
        info = RspInfo(0, "");
      } else if (byExchange) {
        info = RspInfo(ERROR_EXCHANGE_NOT_FOUND, "exchange not found");
      } else {
        info = RspInfo(ERROR_INSTRUMENT_NOT_FOUND, "instrument not found");
      }
      Reply(connection, 0, 0, response, package.requestId, info + records[i]);
      if (refused != nullptr || !listed[i]) continue;
      if (package.tid == TID_REQ_SUB_MARKET_DATA) {
        CQBNSpecificInstrumentField instrument;
        Decode(records[i], &instrument);
        data.push_back(Trimmed(instrument.InstrumentID));
      } else if (package.tid == TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE) {
        for (const char* id : kInstruments) data.push_back(id);
      }
    }
    for (const std::string& instrument : data) SendMarketData(connection, instrument.c_str());
  }

  // A whole depth record, then two updates that each carry the time, the
  // last match and the best prices: the other members stay as the whole
  // record set them.
  void SendMarketData(int connection, const char* instrument) {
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
    MarketData(connection, TID_RTN_DEPTH_MARKET_DATA, Field(depth));

    // The demo's order, a buy of 2 at 4321.5, now leads the bid.
    MarketData(connection, TID_INTL_RTN_DEPTH_MARKET_DATA,
               Update(instrument, "09:30:00", 500, 4321.5, 122, 5271630, 3401, 4321.5, 2, 4322, 6));
    MarketData(connection, TID_INTL_RTN_DEPTH_MARKET_DATA,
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

  void MarketData(int connection, uint32_t tid, const std::string& body) {
    // Counted before it goes out: a client that has seen it must find the
    // count.
    m_nDepthPackages++;
    Reply(connection, 0, 0, tid, 0, body);
  }

  static constexpr const char* kInstruments[2] = {"qb2701", "qb2703"};
  static constexpr const char* kExchange = "QBEX";

  std::mutex m_lock;
  std::string m_strAuthCode;
  std::string m_strTradingDay;
  std::mt19937 m_random;
  std::map<int, TSession> m_sessions;
  std::map<std::string, TUser> m_users;
  int m_nSessions = 0;
  int m_nOrderSysID = 0;
  std::atomic<int> m_nOrders{0};
  std::atomic<int> m_nDepthPackages{0};
  // Last: its thread, which runs Handle, stops before the rest goes.
  CSessionFront m_front;
};

#endif
