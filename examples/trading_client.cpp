// A complete application to start from: it logs in to a front, buys 2
// lots of qb2701 once whatever cuts its sessions, watches that
// instrument's depth market data, and ends after three records.
//   qbnc_trading_client [LOCATION]   (default tcp://127.0.0.1:17001)
// It keeps its counting files in the current directory. The broker, user,
// password and authentication code are those the bundled test front takes.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>

#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

template <size_t N>
void Copy(char (&field)[N], const char* text) {
  snprintf(field, N, "%s", text);
}

// A received text may fill its whole array, with no NUL after it: never
// read it as a C string, always within the array's size.
template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

class CApp : public CQuarnQbncUserSpi {
 public:
  explicit CApp(CQuarnQbncUserApi* api) : m_pApi(api) {}
  std::future<bool> Done() { return m_done.get_future(); }

  // After every (re)connection: each session authenticates, then logs in.
  void OnFrontConnected() override {
    CQuarnQbncReqAuthenticateField request{};
    Copy(request.BrokerID, "9999");
    Copy(request.UserID, "demo");
    Copy(request.UserProductInfo, "readme");
    Copy(request.AuthCode, "QBNCDEMOAUTHCODE");
    m_pApi->ReqAuthenticate(&request, ++m_nRequestId);
  }

  void OnRspAuthenticate(CQuarnQbncRspAuthenticateField*, CQuarnQbncRspInfoField* info, int,
                         bool isLast) override {
    if (!isLast || Failed("authentication", info)) return;
    CQuarnQbncReqUserLoginField request{};
    Copy(request.BrokerID, "9999");
    Copy(request.UserID, "demo");
    Copy(request.Password, "demo-password");
    m_pApi->ReqUserLogin(&request, ++m_nRequestId);
  }

  void OnRspUserLogin(CQuarnQbncRspUserLoginField* login, CQuarnQbncRspInfoField* info, int,
                      bool isLast) override {
    if (!isLast || Failed("login", info) || login == nullptr) return;
    printf("logged in, trading day %s\n", m_pApi->GetTradingDay());
    m_nFrontID = login->FrontID;
    m_nSessionID = login->SessionID;

    // The login comes again after every reconnection, and a second order
    // would be a second trade. An order whose session was lost before its
    // response or notice may or may not have reached the front, and the
    // library does not send it again: ask the front whether it has it.
    if (!m_bOrderSent) {
      SendOrder();
    } else if (!m_bOrderConfirmed) {
      CQuarnQbncQryOrderField query{};
      Copy(query.BrokerID, "9999");
      Copy(query.InvestorID, "demo");
      Copy(query.ExchangeID, "QBEX");
      Copy(query.InstrumentID, "qb2701");
      m_pApi->ReqQryOrder(&query, ++m_nRequestId);
    }

    // A new session has no subscriptions: this one goes after every login.
    CQuarnQbncSpecificInstrumentField instrument{};
    Copy(instrument.ExchangeID, "QBEX");
    Copy(instrument.InstrumentID, "qb2701");
    m_pApi->SubscribeMarketData(&instrument, 1);
  }

  // The day's orders: the order goes now only when this run's is not
  // among them.
  void OnRspQryOrder(CQuarnQbncOrderField* order, CQuarnQbncRspInfoField* info, int,
                     bool isLast) override {
    if (Failed("order query", info)) return;
    if (order != nullptr && IsOurs(*order)) m_bOrderConfirmed = true;
    if (isLast && !m_bOrderConfirmed) SendOrder();
  }

  void OnRspOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField* info, int, bool) override {
    if (!Failed("order", info)) m_bOrderConfirmed = true;
  }

  void OnRtnOrder(CQuarnQbncOrderField* order) override {
    // The private topic brings earlier runs' orders too when it starts
    // from the beginning of the day: only this run's counts.
    if (!IsOurs(*order)) return;
    printf("order %s %s: status %c %s\n", Text(order->InstrumentID).c_str(), Text(order->OrderRef).c_str(),
           order->OrderStatus, Text(order->StatusMsg).c_str());
    m_bOrderConfirmed = m_bOrderNoticed = true;
    if (m_nDepthRecords >= 3) Finish(true);
  }

  // The callback has a second overload, for complete-depth records: keep
  // it in view, so that overriding this one does not hide it.
  using CQuarnQbncUserSpi::OnRtnDepthMarketData;
  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* md) override {
    printf("%s %s.%03d last %g volume %d bid %g x %d ask %g x %d\n", Text(md->InstrumentID).c_str(),
           Text(md->UpdateTime).c_str(), md->UpdateMillisec, md->LastPrice, md->Volume, md->BidPrice1,
           md->BidVolume1, md->AskPrice1, md->AskVolume1);
    if (++m_nDepthRecords >= 3 && m_bOrderNoticed) Finish(true);
  }

  void OnErrRtnOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField* info) override {
    Failed("order", info);
  }

  void OnRspError(CQuarnQbncRspInfoField* info, int, bool) override { Failed("request", info); }

 private:
  void SendOrder() {
    CQuarnQbncInputOrderField order{};
    Copy(order.BrokerID, "9999");
    Copy(order.InvestorID, "demo");
    Copy(order.UserID, "demo");
    Copy(order.ExchangeID, "QBEX");
    Copy(order.InstrumentID, "qb2701");
    Copy(order.OrderRef, "1");
    order.OrderPriceType = '2';  // limit
    order.Direction = '0';       // buy
    Copy(order.CombOffsetFlag, "0");
    Copy(order.CombHedgeFlag, "1");
    order.LimitPrice = 4321.5;
    order.VolumeTotalOriginal = 2;
    order.TimeCondition = '3';    // good for the day
    order.VolumeCondition = '1';  // any volume
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    order.ForceCloseReason = '0';
    int result = m_pApi->ReqOrderInsert(&order, ++m_nRequestId);
    if (result != 0) printf("order refused: %d\n", result);
    m_bOrderSent = result == 0;
    m_nOrderFrontID = m_nFrontID;
    m_nOrderSessionID = m_nSessionID;
  }

  // A front knows an order by the front and session that sent it and its
  // reference: earlier runs' orders, of other sessions, are not this one.
  bool IsOurs(const CQuarnQbncOrderField& order) const {
    return m_bOrderSent && order.FrontID == m_nOrderFrontID && order.SessionID == m_nOrderSessionID &&
           Text(order.OrderRef) == "1";
  }

  bool Failed(const char* what, CQuarnQbncRspInfoField* info) {
    if (info == nullptr || info->ErrorID == 0) return false;
    printf("%s failed: %d %s\n", what, info->ErrorID, Text(info->ErrorMsg).c_str());
    Finish(false);
    return true;
  }

  void Finish(bool succeeded) {
    if (!m_bFinished) m_done.set_value(succeeded);
    m_bFinished = true;
  }

  // Callbacks run one at a time on the API thread: no lock is needed here.
  CQuarnQbncUserApi* m_pApi;
  int m_nRequestId = 0;
  int m_nFrontID = 0;
  int m_nSessionID = 0;
  int m_nOrderFrontID = 0;
  int m_nOrderSessionID = 0;
  int m_nDepthRecords = 0;
  bool m_bOrderSent = false;
  bool m_bOrderConfirmed = false;
  bool m_bOrderNoticed = false;
  bool m_bFinished = false;
  std::promise<bool> m_done;
};

int main(int argc, char** argv) {
  std::string front = argc > 1 ? argv[1] : "tcp://127.0.0.1:17001";

  // The counting files go into the current directory ("./"): the flow
  // path is put in front of each file name.
  CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi("./", false, false);
  CApp app(api);
  std::future<bool> done = app.Done();
  api->RegisterSpi(&app);
  api->RegisterFront(&front[0]);
  api->SubscribePrivateTopic(QUARN_RESUME_FROM_RECEIVED);
  api->Init();

  bool succeeded = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready && done.get();
  api->Release();
  printf("%s\n", succeeded ? "done" : "FAILED");
  return succeeded ? 0 : 1;
}
