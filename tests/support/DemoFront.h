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
// in"; a served request without its record is answered with an error that
// names what it lacks. Responses of the dialog and query series are
// numbered from 1 in every session. Each user's order notices of the
// trading day are kept for the front's whole run and resumed on the
// private topic as each login asks. Used by the demo's front executable
// and the session tests.
#ifndef QBNC_TESTS_SUPPORT_DEMOFRONT_H
#define QBNC_TESTS_SUPPORT_DEMOFRONT_H

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/SessionFront.h"
#include "support/UserBook.h"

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
    ERROR_NOT_SERVED = 90,
    ERROR_DUPLICATE_ORDER_REF = 91,  // the session has an order of that reference
    ERROR_RECORD_MISSING = 92        // a served request without its record
  };
  enum { FRONT_ID = 1 };

  // authCode empty: logins need no authentication, and any authentication
  // succeeds. port 0: one the system chooses. record: keep every package
  // received, for the tests (the executable keeps none).
  explicit CDemoFront(const std::string& authCode = "QBNCDEMOAUTHCODE", const std::string& tradingDay = "20261215",
                      int port = 0, bool record = true);
  CDemoFront(const CDemoFront&) = delete;
  CDemoFront& operator=(const CDemoFront&) = delete;

  CSessionFront& Front() { return m_front; }
  std::string Location() const { return m_front.Location(); }
  int GetPort() const { return m_front.GetPort(); }
  // Orders accepted so far, counting the one being answered.
  int OrdersAnswered() const { return m_nOrders.load(); }
  // Depth packages sent so far.
  int DepthPackagesSent() const { return m_nDepthPackages.load(); }

 private:
  // A user: its broker and user id, kept apart, so that no text of one
  // makes it another's.
  typedef std::pair<std::string, std::string> TUser;

  // One connection's state.
  struct TSession {
    uint32_t dialog = 0;  // the last numbers of series 1 and 4
    uint32_t query = 0;
    std::string challenge;
    bool authenticated = false;
    bool loggedIn = false;
    TUser user;  // of the login
    int sessionId = 0;
    bool privateTopic = false;  // the login asked for the private topic
  };

  void Handle(int connection, const front::TPackage& package);
  void Refuse(int connection, TSession& session, const front::TPackage& package, uint32_t response, uint16_t series);
  void Authenticate(int connection, TSession& session, const front::TPackage& package);
  void Login(int connection, TSession& session, const front::TPackage& package);
  void ResumePrivateTopic(int connection, TSession& session, long long resume, bool sameDay);
  void Logout(int connection, TSession& session, const front::TPackage& package);
  void QueryInstruments(int connection, TSession& session, const front::TPackage& package);
  void QueryOrders(int connection, TSession& session, const front::TPackage& package);
  void InsertOrder(int connection, TSession& session, const front::TPackage& package);
  void ActOnOrder(int connection, TSession& session, const front::TPackage& package);
  void Notify(int connection, TSession& session, uint32_t number);
  void Subscribe(int connection, const front::TPackage& package, uint32_t response, const char* refused);

  void Reply(int connection, uint16_t series, uint32_t number, uint32_t tid, uint32_t requestId,
             const std::string& body, uint8_t chain = 'L');
  void Respond(int connection, TSession& session, uint16_t series, uint32_t tid, uint32_t requestId,
               const std::string& info, const std::vector<std::string>& records);
  void Dialog(int connection, TSession& session, uint32_t tid, uint32_t requestId, const std::string& body);
  void SendMarketData(int connection, const char* instrument);

  const std::string m_strAuthCode;
  const std::string m_strTradingDay;

  std::mutex m_lock;  // everything below but the counters and the transport
  std::mt19937 m_random;
  std::map<int, TSession> m_sessions;  // by connection
  std::map<TUser, CUserBook> m_users;
  int m_nSessions = 0;
  int m_nOrderSysID = 0;

  std::atomic<int> m_nOrders{0};
  std::atomic<int> m_nDepthPackages{0};
  // Last: its thread, which runs Handle, stops before the rest goes.
  CSessionFront m_front;
};

#endif
