// A test front that answers like a small front server: client
// authentication with a 128-character challenge (the answer checked with
// OpenSSL), login with a trading day and a session id, the instrument query
// with a couple of instruments, and order insertion with its response and
// an order notice. Responses of the dialog and query series are numbered
// from 1 in every session. Used by the demo's front executable, the sample
// flow test and the round-trip benchmark.
#ifndef QBNC_TESTS_SUPPORT_DEMOFRONT_H
#define QBNC_TESTS_SUPPORT_DEMOFRONT_H

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "qbndata/QbnData.h"
#include "support/AuthAnswer.h"
#include "support/TestFront.h"

class CDemoFront {
 public:
  enum {
    TID_REQ_USER_LOGIN = 0x3000,
    TID_RSP_USER_LOGIN = 0x3001,
    TID_REQ_AUTHENTICATE = 0x3010,
    TID_RSP_AUTHENTICATE = 0x3011,
    TID_REQ_ORDER_INSERT = 0x4000,
    TID_RSP_ORDER_INSERT = 0x4001,
    TID_REQ_QRY_INSTRUMENT = 0x802E,
    TID_RSP_QRY_INSTRUMENT = 0x802F,
    TID_RTN_ORDER = 0xF001
  };

  // authCode empty: logins need no authentication.
  explicit CDemoFront(const std::string& authCode = "QBNCDEMOAUTHCODE", const std::string& tradingDay = "20261215")
      : m_strAuthCode(authCode), m_strTradingDay(tradingDay), m_random(std::random_device()()) {
    m_front.SetPackageHandler([this](CTestFront& front, const front::TPackage& package) { Handle(front, package); });
  }

  CTestFront& Front() { return m_front; }
  std::string Location() const { return m_front.Location(); }
  int GetPort() const { return m_front.GetPort(); }
  // Order inserts answered so far, counting the one being answered.
  int OrdersAnswered() const { return m_nOrders.load(); }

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
    memset(record, 0, sizeof(*record));
    size_t at = 0;
    while (at + 4 <= body.size()) {
      unsigned id = front::Get16(body, at);
      size_t size = front::Get16(body, at + 2);
      if (at + 4 + size > body.size()) return false;
      if (id == TField::m_Describe.FieldID) {
        TField::m_Describe.StreamToStruct(reinterpret_cast<char*>(record), body.data() + at + 4,
                                          static_cast<int>(size));
        return true;
      }
      at += 4 + size;
    }
    return false;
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
      m_strChallenge.clear();
    }
    switch (package.tid) {
      case TID_REQ_AUTHENTICATE: Authenticate(front, package); break;
      case TID_REQ_USER_LOGIN: Login(front, package); break;
      case TID_REQ_QRY_INSTRUMENT: QueryInstruments(front, package); break;
      case TID_REQ_ORDER_INSERT: InsertOrder(front, package); break;
      default: break;
    }
  }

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
    bool right = !m_strChallenge.empty() &&
                 std::string(info.AuthInfo, strnlen(info.AuthInfo, sizeof(info.AuthInfo))) ==
                     ExpectedAuthAnswer(m_strAuthCode, m_strChallenge);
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
    // notices number on from there.
    m_nPrivate = -1;
    size_t at = 0;
    while (at + 4 <= package.body.size()) {
      size_t size = front::Get16(package.body, at + 2);
      if (at + 4 + size > package.body.size()) break;
      if (front::Get16(package.body, at) == CQBNDisseminationField::m_Describe.FieldID) {
        CQBNDisseminationField resume;
        memset(&resume, 0, sizeof(resume));
        CQBNDisseminationField::m_Describe.StreamToStruct(reinterpret_cast<char*>(&resume),
                                                          package.body.data() + at + 4, static_cast<int>(size));
        if (resume.SequenceSeries == 2 && resume.SequenceNo >= 0) m_nPrivate = resume.SequenceNo;
      }
      at += 4 + size;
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
    Dialog(front, TID_RSP_USER_LOGIN, package.requestId,
           RspInfo(refused ? 3 : 0, refused ? "not authenticated" : "") + Field(login));
  }

  void QueryInstruments(CTestFront& front, const front::TPackage& package) {
    std::string body = RspInfo(0, "");
    const char* kIds[] = {"qb2701", "qb2703"};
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

  std::mutex m_lock;
  std::string m_strAuthCode;
  std::string m_strTradingDay;
  std::mt19937 m_random;
  std::string m_strChallenge;
  int m_nConnection = 0;
  bool m_bAuthenticated = false;
  uint32_t m_nDialog = 0;
  uint32_t m_nQuery = 0;
  long long m_nPrivate = -1;
  int m_nSessions = 0;
  int m_nOrderSysID = 0;
  std::atomic<int> m_nOrders{0};
  // Last: its thread, which runs Handle, stops before the rest goes.
  CTestFront m_front;
};

#endif
