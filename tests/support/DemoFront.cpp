#include "support/DemoFront.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qbndata/QbnData.h"
#include "support/AuthAnswer.h"
#include "support/DemoMarket.h"
#include "support/FrontRecords.h"

namespace {

enum { SERIES_DIALOG = 1, SERIES_QUERY = 4 };

// A frame's content holds 4096 bytes: the compression header and the
// package header leave this much for a body.
enum { MAX_BODY = 4096 - 2 - 20 };

template <size_t N>
void Text(char (&target)[N], const char* text) {
  snprintf(target, N, "%s", text);
}

// A received text, which may fill its array without a terminator.
template <size_t N>
std::string Trimmed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

// A text of a query narrows it when it is not empty.
template <size_t N>
bool Narrows(const char (&wanted)[N], const char (&have)[N]) {
  return wanted[0] != '\0' && strncmp(wanted, have, N) != 0;
}

// Copies the members of source that target has too, by name.
template <class TTarget, class TSource>
void CopyByName(TTarget* target, const TSource* source) {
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

// The system id of an order, as the front writes it.
std::string SystemIdText(int systemId) {
  char text[16];
  snprintf(text, sizeof(text), "%12d", systemId);
  return text;
}

// The number of a system id the front wrote; false for any other text.
bool ParseSystemId(const std::string& text, int* systemId) {
  char* end = nullptr;
  long n = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || n <= 0 || n > INT32_MAX || text != SystemIdText(static_cast<int>(n))) return false;
  *systemId = static_cast<int>(n);
  return true;
}

// Where the response to a request goes: its TID and series, 0 for the
// market-data subscriptions, which fronts answer outside any series.
// False for a TID that is no request the library sends.
bool ResponseTo(uint32_t request, uint32_t* response, uint16_t* series) {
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
      {CDemoFront::TID_REQ_USER_LOGIN, CDemoFront::TID_RSP_USER_LOGIN, SERIES_DIALOG},
      {CDemoFront::TID_REQ_AUTHENTICATE, CDemoFront::TID_RSP_AUTHENTICATE, SERIES_DIALOG},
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

// The next number of the series of a response, 0 outside any series.
uint32_t Next(uint32_t* dialog, uint32_t* query, uint16_t series) {
  if (series == SERIES_DIALOG) return ++*dialog;
  if (series == SERIES_QUERY) return ++*query;
  return 0;
}

// The record each request the front serves is made of, and the error
// that says a request came without it.
struct TNeed {
  uint32_t request;
  unsigned fieldId;
  const char* missing;
};

const TNeed kNeeds[] = {
    {CDemoFront::TID_REQ_AUTHENTICATE, CQBNAuthenticationInfoField::FIELD_ID, "no authentication record"},
    {CDemoFront::TID_REQ_USER_LOGIN, CQBNReqUserLoginField::FIELD_ID, "no login record"},
    {CDemoFront::TID_REQ_USER_LOGOUT, CQBNUserLogoutField::FIELD_ID, "no logout record"},
    {CDemoFront::TID_REQ_QRY_INSTRUMENT, CQBNQryInstrumentField::FIELD_ID, "no instrument query record"},
    {CDemoFront::TID_REQ_QRY_ORDER, CQBNQryOrderField::FIELD_ID, "no order query record"},
    {CDemoFront::TID_REQ_ORDER_INSERT, CQBNInputOrderField::FIELD_ID, "no order record"},
    {CDemoFront::TID_REQ_ORDER_ACTION, CQBNInputOrderActionField::FIELD_ID, "no order action record"},
    {CDemoFront::TID_REQ_SUB_MARKET_DATA, CQBNSpecificInstrumentField::FIELD_ID, "no instrument record"},
    {CDemoFront::TID_REQ_UNSUB_MARKET_DATA, CQBNSpecificInstrumentField::FIELD_ID, "no instrument record"},
    {CDemoFront::TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE, CQBNExchangeField::FIELD_ID, "no exchange record"},
    {CDemoFront::TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE, CQBNExchangeField::FIELD_ID, "no exchange record"},
    {CDemoFront::TID_REQ_SUB_FOR_QUOTE_RSP, CQBNSpecificInstrumentField::FIELD_ID, "no instrument record"},
    {CDemoFront::TID_REQ_UNSUB_FOR_QUOTE_RSP, CQBNSpecificInstrumentField::FIELD_ID, "no instrument record"},
};

// What a served request lacks: null when its body holds its record, or
// when the front does not serve it.
const char* Missing(const front::TPackage& package) {
  for (const TNeed& need : kNeeds) {
    if (need.request != package.tid) continue;
    const std::string& body = package.body;
    for (size_t at = 0; at + 4 <= body.size();) {
      size_t size = front::Get16(body, at + 2);
      if (at + 4 + size > body.size()) break;
      if (front::Get16(body, at) == need.fieldId) return nullptr;
      at += 4 + size;
    }
    return need.missing;
  }
  return nullptr;
}

static_assert(static_cast<uint32_t>(CUserBook::NOTICE_TID) == static_cast<uint32_t>(CDemoFront::TID_RTN_ORDER),
              "the book's notices are order notices");

std::string NotLoggedIn() { return front::RspInfo(CDemoFront::ERROR_NOT_LOGGED_IN, "not logged in"); }

}  // namespace

CDemoFront::CDemoFront(const std::string& authCode, const std::string& tradingDay, int port, bool record)
    : m_strAuthCode(authCode),
      m_strTradingDay(tradingDay),
      m_random(std::random_device()()),
      m_front(
          port, record, [this](int connection, const front::TPackage& package) { Handle(connection, package); },
          [this](int connection) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sessions.erase(connection);
          }) {}

void CDemoFront::Reply(int connection, uint16_t series, uint32_t number, uint32_t tid, uint32_t requestId,
                       const std::string& body, uint8_t chain) {
  front::TPackage package;
  package.series = series;
  package.number = number;
  package.tid = tid;
  package.requestId = requestId;
  package.chain = chain;
  package.body = body;
  m_front.SendPackage(connection, package);
}

// A response of any number of records: each package carries the
// information and as many records as fit, chained to the next; no record
// still gives one package.
void CDemoFront::Respond(int connection, TSession& session, uint16_t series, uint32_t tid, uint32_t requestId,
                         const std::string& info, const std::vector<std::string>& records) {
  std::string body = info;
  size_t inBody = 0;
  for (const std::string& record : records) {
    if (inBody > 0 && body.size() + record.size() > MAX_BODY) {
      Reply(connection, series, Next(&session.dialog, &session.query, series), tid, requestId, body, 'C');
      body = info;
      inBody = 0;
    }
    body += record;
    inBody++;
  }
  Reply(connection, series, Next(&session.dialog, &session.query, series), tid, requestId, body);
}

void CDemoFront::Dialog(int connection, TSession& session, uint32_t tid, uint32_t requestId, const std::string& body) {
  Reply(connection, SERIES_DIALOG, ++session.dialog, tid, requestId, body);
}

void CDemoFront::Handle(int connection, const front::TPackage& package) {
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
  // A request the front cannot read changes nothing; its answer says what
  // it lacks.
  if (const char* missing = Missing(package)) {
    Respond(connection, session, series, response, package.requestId,
            front::RspInfo(ERROR_RECORD_MISSING, missing), {});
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
              front::RspInfo(ERROR_NOT_SERVED, "not served by the test front"), {});
      break;
  }
}

// A request before a login: its response says so, and nothing else
// happens. The order and the subscriptions get their records back, as
// their responses carry them.
void CDemoFront::Refuse(int connection, TSession& session, const front::TPackage& package, uint32_t response,
                        uint16_t series) {
  if (series == 0) {
    Subscribe(connection, package, response, "not logged in");
    return;
  }
  std::vector<std::string> records;
  CQBNInputOrderField input;
  if (package.tid == TID_REQ_ORDER_INSERT && front::Decode(package.body, &input)) {
    records.push_back(front::Record(input));
  }
  Respond(connection, session, series, response, package.requestId, NotLoggedIn(), records);
}

void CDemoFront::Authenticate(int connection, TSession& session, const front::TPackage& package) {
  CQBNAuthenticationInfoField info;
  front::Decode(package.body, &info);
  if (info.AuthInfo[0] == '\0') {
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    session.challenge.clear();
    for (int i = 0; i < 128; i++) session.challenge += kLetters[m_random() % 62];
    Text(info.AuthInfo, session.challenge.c_str());
    info.IsResult = 0;
    Dialog(connection, session, TID_RSP_AUTHENTICATE, package.requestId, front::RspInfo(0, "") + front::Record(info));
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
         front::RspInfo(right ? 0 : ERROR_AUTHENTICATION_FAILED, right ? "" : "authentication failed") +
             front::Record(info));
}

void CDemoFront::Login(int connection, TSession& session, const front::TPackage& package) {
  CQBNReqUserLoginField request;
  front::Decode(package.body, &request);
  // How much of the private topic the client has: -2 when it does not ask
  // for the topic.
  long long resume = -2;
  for (const CQBNDisseminationField& point : front::DecodeAll<CQBNDisseminationField>(package.body)) {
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
  session.user = TUser(Trimmed(request.BrokerID), Trimmed(request.UserID));
  session.privateTopic = !refused && resume != -2;
  Dialog(connection, session, TID_RSP_USER_LOGIN, package.requestId,
         front::RspInfo(refused ? ERROR_NOT_AUTHENTICATED : 0, refused ? "not authenticated" : "") +
             front::Record(login));
  if (session.privateTopic) ResumePrivateTopic(connection, session, resume, Trimmed(request.TradingDay) == m_strTradingDay);
}

// After the login's response: the notices the client does not have, as its
// resume point asks. A count of another trading day counts nothing of this
// one, and neither does a count beyond what the topic holds: it was made on
// an earlier run of the front. Where the client's count is not where the
// replay starts, the dissemination notice first sets it there, so that the
// replay, or the next new notice, follows it without a gap.
void CDemoFront::ResumePrivateTopic(int connection, TSession& session, long long resume, bool sameDay) {
  const CUserBook& book = m_users[session.user];
  long long held = book.Published();
  bool ours = sameDay && resume <= held;
  long long from;
  if (resume < 0) {
    from = held;  // only what is new
  } else if (!ours) {
    from = 0;
  } else {
    from = resume;
  }
  if (!(ours && resume > 0)) {
    CQBNDisseminationField point;
    memset(&point, 0, sizeof(point));
    point.SequenceSeries = 2;
    point.SequenceNo = static_cast<int>(from);
    Reply(connection, 0, 0, TID_INTL_RTN_DISSEMINATION, 0, front::Record(point));
  }
  for (long long n = from + 1; n <= held; n++) m_front.Send(connection, book.NoticeFrame(static_cast<uint32_t>(n)));
}

// Answered logged in or not; the session is not logged in after it.
void CDemoFront::Logout(int connection, TSession& session, const front::TPackage& package) {
  CQBNUserLogoutField logout;
  front::Decode(package.body, &logout);
  session.loggedIn = false;
  session.privateTopic = false;
  Dialog(connection, session, TID_RSP_USER_LOGOUT, package.requestId, front::RspInfo(0, "") + front::Record(logout));
}

void CDemoFront::QueryInstruments(int connection, TSession& session, const front::TPackage& package) {
  Respond(connection, session, SERIES_QUERY, TID_RSP_QRY_INSTRUMENT, package.requestId, front::RspInfo(0, ""),
          demomarket::InstrumentRecords());
}

// The user's orders of the day that the query names, as they stand.
void CDemoFront::QueryOrders(int connection, TSession& session, const front::TPackage& package) {
  CQBNQryOrderField query;
  front::Decode(package.body, &query);
  const CUserBook& book = m_users[session.user];
  std::vector<std::string> records;
  for (size_t i = 0; i < book.Orders(); i++) {
    CQBNOrderField order = book.Order(i);
    if (Narrows(query.BrokerID, order.BrokerID) || Narrows(query.InvestorID, order.InvestorID) ||
        Narrows(query.InstrumentID, order.InstrumentID) || Narrows(query.ExchangeID, order.ExchangeID) ||
        Narrows(query.OrderSysID, order.OrderSysID)) {
      continue;
    }
    records.push_back(book.OrderRecord(i));
  }
  Respond(connection, session, SERIES_QUERY, TID_RSP_QRY_ORDER, package.requestId, front::RspInfo(0, ""), records);
}

void CDemoFront::InsertOrder(int connection, TSession& session, const front::TPackage& package) {
  CQBNInputOrderField input;
  front::Decode(package.body, &input);
  CUserBook& book = m_users[session.user];
  size_t placed;
  if (book.FindByReference(session.sessionId, Trimmed(input.OrderRef), &placed)) {
    Dialog(connection, session, TID_RSP_ORDER_INSERT, package.requestId,
           front::RspInfo(ERROR_DUPLICATE_ORDER_REF, "duplicate order reference") + front::Record(input));
    return;
  }
  // Counted before the replies go out: a client that has seen them must
  // find the count.
  m_nOrders++;
  Dialog(connection, session, TID_RSP_ORDER_INSERT, package.requestId, front::RspInfo(0, "") + front::Record(input));
  CQBNOrderField order;
  memset(&order, 0, sizeof(order));
  CopyByName(&order, &input);
  // A front knows an order by the session that sent it and its reference,
  // or by its system id.
  order.FrontID = FRONT_ID;
  order.SessionID = session.sessionId;
  int systemId = ++m_nOrderSysID;
  Text(order.OrderSysID, SystemIdText(systemId).c_str());
  Text(order.TradingDay, m_strTradingDay.c_str());
  Text(order.InsertDate, m_strTradingDay.c_str());
  Text(order.InsertTime, "09:30:00");
  order.VolumeTotal = order.VolumeTotalOriginal;
  order.OrderStatus = '3';  // not traded, queueing
  Text(order.StatusMsg, "accepted");
  Notify(connection, session, book.Place(order, systemId));
}

// Cancels one of the user's orders, named by its system id (and exchange),
// or by its front, session and reference (this session when the action
// names none).
void CDemoFront::ActOnOrder(int connection, TSession& session, const front::TPackage& package) {
  CQBNInputOrderActionField action;
  front::Decode(package.body, &action);
  CUserBook& book = m_users[session.user];
  size_t target = 0;
  bool found;
  if (action.OrderSysID[0] != '\0') {
    int systemId = 0;
    found = ParseSystemId(Trimmed(action.OrderSysID), &systemId) && book.FindBySystemId(systemId, &target) &&
            !Narrows(action.ExchangeID, book.Order(target).ExchangeID);
  } else {
    int frontId = action.FrontID != 0 ? action.FrontID : FRONT_ID;
    int sessionId = action.SessionID != 0 ? action.SessionID : session.sessionId;
    found = frontId == FRONT_ID && book.FindByReference(sessionId, Trimmed(action.OrderRef), &target);
  }
  std::string echo = front::Record(action);
  if (!found) {
    Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
           front::RspInfo(ERROR_ORDER_NOT_FOUND, "order not found") + echo);
    return;
  }
  if (action.ActionFlag == '3') {
    Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
           front::RspInfo(ERROR_NOT_SERVED, "the test front only cancels orders") + echo);
    return;
  }
  CQBNOrderField order = book.Order(target);
  if (order.OrderStatus == '5' || order.OrderStatus == '0') {
    Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId,
           front::RspInfo(ERROR_ORDER_NOT_CANCELLABLE, "order already cancelled or traded") + echo);
    return;
  }
  order.OrderStatus = '5';  // cancelled
  order.VolumeTotal = 0;
  Text(order.StatusMsg, "cancelled");
  Text(order.CancelTime, "09:30:05");
  uint32_t notice = book.Change(target, order);
  Dialog(connection, session, TID_RSP_ORDER_ACTION, package.requestId, front::RspInfo(0, "") + echo);
  Notify(connection, session, notice);
}

// An order notice goes on the user's private topic, to every session of the
// user that subscribed it, as the frame the book keeps; a session that did
// not gets the notice of its own order outside any series.
void CDemoFront::Notify(int connection, TSession& session, uint32_t number) {
  const CUserBook& book = m_users[session.user];
  for (auto& entry : m_sessions) {
    const TSession& other = entry.second;
    if (!other.loggedIn || !other.privateTopic || other.user != session.user) continue;
    m_front.Send(entry.first, book.NoticeFrame(number));
  }
  if (!session.privateTopic) Reply(connection, 0, 0, TID_RTN_ORDER, 0, book.Notice(number));
}

// Every record of a subscription or unsubscription gets a response of its
// own, with an error for what the front does not list; refused (not null):
// all of them with that message. The subscriptions of market data then get
// the market data of what they named.
void CDemoFront::Subscribe(int connection, const front::TPackage& package, uint32_t response, const char* refused) {
  bool byExchange =
      package.tid == TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE || package.tid == TID_REQ_UNSUB_MARKET_DATA_BY_EXCHANGE;
  std::vector<std::string> records;
  std::vector<bool> listed;
  if (byExchange) {
    for (CQBNExchangeField& exchange : front::DecodeAll<CQBNExchangeField>(package.body)) {
      records.push_back(front::Record(exchange));
      listed.push_back(Trimmed(exchange.ExchangeID) == demomarket::kExchange);
    }
  } else {
    for (CQBNSpecificInstrumentField& instrument : front::DecodeAll<CQBNSpecificInstrumentField>(package.body)) {
      records.push_back(front::Record(instrument));
      listed.push_back(demomarket::Listed(Trimmed(instrument.InstrumentID), Trimmed(instrument.ExchangeID)));
    }
  }
  if (records.empty()) {
    Reply(connection, 0, 0, response, package.requestId, refused != nullptr ? NotLoggedIn() : front::RspInfo(0, ""));
    return;
  }
  std::vector<std::string> data;
  for (size_t i = 0; i < records.size(); i++) {
    std::string info;
    if (refused != nullptr) {
      info = NotLoggedIn();
    } else if (listed[i]) {
      info = front::RspInfo(0, "");
    } else if (byExchange) {
      info = front::RspInfo(ERROR_EXCHANGE_NOT_FOUND, "exchange not found");
    } else {
      info = front::RspInfo(ERROR_INSTRUMENT_NOT_FOUND, "instrument not found");
    }
    Reply(connection, 0, 0, response, package.requestId, info + records[i]);
    if (refused != nullptr || !listed[i]) continue;
    if (package.tid == TID_REQ_SUB_MARKET_DATA) {
      CQBNSpecificInstrumentField instrument;
      front::Decode(records[i], &instrument);
      data.push_back(Trimmed(instrument.InstrumentID));
    } else if (package.tid == TID_REQ_SUB_MARKET_DATA_BY_EXCHANGE) {
      for (const char* id : demomarket::kInstruments) data.push_back(id);
    }
  }
  for (const std::string& instrument : data) SendMarketData(connection, instrument.c_str());
}

void CDemoFront::SendMarketData(int connection, const char* instrument) {
  for (const demomarket::TPackage& package : demomarket::DepthPackages(instrument, m_strTradingDay)) {
    // Counted before it goes out: a client that has seen it must find the
    // count.
    m_nDepthPackages++;
    Reply(connection, 0, 0, package.tid, 0, package.body);
  }
}
