// A sample application of the user API, built against the public headers
// alone: it connects to a front, authenticates, logs in, queries the
// instruments, inserts an order for the first of them, then subscribes to
// that instrument's market data, prints every callback as it arrives, and
// releases the API object after three depth records. With --trader it runs
// the same session through the trader API, which has no market data: it ends
// with the order notice. A session lost before the order's notice is
// followed, after the next login, by an order query: the order goes again
// only when the front does not have it.
//   qbnc_sample_client [--trader] LOCATION [AUTH_CODE]
// for example qbnc_sample_client tcp://127.0.0.1:5000 QBNCDEMOAUTHCODE
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "QuarnQbncTraderApi.h"
#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

namespace {

template <size_t N>
void Text(char (&target)[N], const char* text) {
  snprintf(target, N, "%s", text);
}

// A received text may fill its whole array, with no NUL after it: read it
// within the array's size only.
template <size_t N>
std::string Shown(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void PrintInfo(CQuarnQbncRspInfoField* info) {
  if (info != nullptr) printf(" ErrorID=%d ErrorMsg=\"%s\"", info->ErrorID, Shown(info->ErrorMsg).c_str());
}

bool Failed(CQuarnQbncRspInfoField* info) { return info != nullptr && info->ErrorID != 0; }

// Each step of the session is started from the callback of the one before;
// callbacks come on the API's thread and may make requests. TApi and TSpi
// are the user API and its callbacks, or the trader API and its callbacks:
// the session needs only what both have.
template <class TApi, class TSpi>
class CSampleSpi : public TSpi {
 public:
  CSampleSpi(TApi* api, const char* authCode) : m_pApi(api), m_strAuthCode(authCode) {}

  // True when the order notice came; false after the time ran out or a
  // step failed.
  bool WaitUntilDone(int seconds) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_done.wait_for(guard, std::chrono::seconds(seconds), [this] { return m_bFinished; });
    return m_bFinished && m_bSucceeded;
  }

  void OnFrontConnected() override {
    printf("OnFrontConnected\n");
    CQuarnQbncReqAuthenticateField request;
    memset(&request, 0, sizeof(request));
    Text(request.BrokerID, "9999");
    Text(request.UserID, "demo");
    Text(request.UserProductInfo, "sample");
    Text(request.AuthCode, m_strAuthCode.c_str());
    Report("ReqAuthenticate", m_pApi->ReqAuthenticate(&request, ++m_nRequestId));
  }

  void OnFrontDisconnected(int reason) override { printf("OnFrontDisconnected reason=0x%x\n", reason); }

  void OnRspAuthenticate(CQuarnQbncRspAuthenticateField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                         bool isLast) override {
    printf("OnRspAuthenticate requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      printf(" BrokerID=%s UserID=%s", Shown(record->BrokerID).c_str(), Shown(record->UserID).c_str());
    PrintInfo(rspInfo);
    printf("\n");
    if (!isLast) return;
    if (Failed(rspInfo)) return Finish(false);
    CQuarnQbncReqUserLoginField request;
    memset(&request, 0, sizeof(request));
    Text(request.BrokerID, "9999");
    Text(request.UserID, "demo");
    Text(request.Password, "demo-password");
    Text(request.UserProductInfo, "sample");
    Report("ReqUserLogin", m_pApi->ReqUserLogin(&request, ++m_nRequestId));
  }

  void OnRspUserLogin(CQuarnQbncRspUserLoginField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                      bool isLast) override {
    printf("OnRspUserLogin requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      printf(" TradingDay=%s SessionID=%d SystemName=\"%s\"", Shown(record->TradingDay).c_str(), record->SessionID,
             Shown(record->SystemName).c_str());
    PrintInfo(rspInfo);
    printf("\n");
    if (!isLast) return;
    if (Failed(rspInfo) || record == nullptr) return Finish(false);
    m_nFrontID = record->FrontID;
    m_nSessionID = record->SessionID;
    printf("trading day %s\n", m_pApi->GetTradingDay());
    CQuarnQbncQryInstrumentField query;
    memset(&query, 0, sizeof(query));
    Report("ReqQryInstrument", m_pApi->ReqQryInstrument(&query, ++m_nRequestId));
  }

  void OnRspQryInstrument(CQuarnQbncInstrumentField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                          bool isLast) override {
    printf("OnRspQryInstrument requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) {
      printf(" InstrumentID=%s ExchangeID=%s PriceTick=%g", Shown(record->InstrumentID).c_str(),
             Shown(record->ExchangeID).c_str(), record->PriceTick);
      if (m_strInstrument.empty()) {
        m_strInstrument = Shown(record->InstrumentID);
        m_strExchange = Shown(record->ExchangeID);
      }
    }
    PrintInfo(rspInfo);
    printf("\n");
    if (!isLast) return;
    if (m_strInstrument.empty()) return Finish(false);
    // The query is asked again after every reconnection, but the order goes
    // once: a second one would be a second trade. A session after the
    // notice takes up the step that followed it.
    if (!m_bOrderSent) return SendOrder();
    if (m_bOrderNoticed) return OrderNoticed();
    // The order went out on a session that was lost before its notice came,
    // and without the private topic that notice is gone with the session:
    // the front's record of the order stands in for it, and when there is
    // none, the order never got there.
    CQuarnQbncQryOrderField query;
    memset(&query, 0, sizeof(query));
    Text(query.BrokerID, "9999");
    Text(query.InvestorID, "demo");
    Text(query.InstrumentID, m_strInstrument.c_str());
    Text(query.ExchangeID, m_strExchange.c_str());
    m_bOrderFound = false;
    Report("ReqQryOrder", m_pApi->ReqQryOrder(&query, ++m_nRequestId));
  }

  void OnRspQryOrder(CQuarnQbncOrderField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                     bool isLast) override {
    printf("OnRspQryOrder requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) {
      printf(" InstrumentID=%s OrderRef=%s FrontID=%d SessionID=%d OrderSysID=%s OrderStatus=%c",
             Shown(record->InstrumentID).c_str(), Shown(record->OrderRef).c_str(), record->FrontID,
             record->SessionID, Shown(record->OrderSysID).c_str(), record->OrderStatus);
      if (IsOurs(*record)) m_bOrderFound = true;
    }
    PrintInfo(rspInfo);
    printf("\n");
    if (Failed(rspInfo)) return Finish(false);
    if (!isLast) return;
    if (!m_bOrderFound) return SendOrder();
    m_bOrderNoticed = true;
    OrderNoticed();
  }

  void OnRspOrderInsert(CQuarnQbncInputOrderField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                        bool isLast) override {
    printf("OnRspOrderInsert requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr)
      printf(" InstrumentID=%s OrderRef=%s LimitPrice=%g Volume=%d", Shown(record->InstrumentID).c_str(),
             Shown(record->OrderRef).c_str(), record->LimitPrice, record->VolumeTotalOriginal);
    PrintInfo(rspInfo);
    printf("\n");
    if (Failed(rspInfo)) Finish(false);
  }

  void OnRtnOrder(CQuarnQbncOrderField* record) override {
    printf("OnRtnOrder InstrumentID=%s OrderRef=%s OrderSysID=%s OrderStatus=%c StatusMsg=\"%s\"\n",
           Shown(record->InstrumentID).c_str(), Shown(record->OrderRef).c_str(), Shown(record->OrderSysID).c_str(),
           record->OrderStatus, Shown(record->StatusMsg).c_str());
    // Only this run's order is the one waited for.
    if (!IsOurs(*record)) return;
    m_bOrderNoticed = true;
    OrderNoticed();
  }

  void OnErrRtnOrderInsert(CQuarnQbncInputOrderField*, CQuarnQbncRspInfoField* rspInfo) override {
    printf("OnErrRtnOrderInsert");
    PrintInfo(rspInfo);
    printf("\n");
    Finish(false);
  }

  void OnRspError(CQuarnQbncRspInfoField* rspInfo, int requestId, bool isLast) override {
    printf("OnRspError requestId=%d isLast=%d", requestId, isLast);
    PrintInfo(rspInfo);
    printf("\n");
    Finish(false);
  }

 protected:
  // The step after the order notice: here the end of the session.
  virtual void OrderNoticed() { Finish(true); }

  void SendOrder() {
    CQuarnQbncInputOrderField order;
    memset(&order, 0, sizeof(order));
    Text(order.BrokerID, "9999");
    Text(order.InvestorID, "demo");
    Text(order.UserID, "demo");
    Text(order.InstrumentID, m_strInstrument.c_str());
    Text(order.ExchangeID, m_strExchange.c_str());
    Text(order.OrderRef, kOrderRef);
    order.OrderPriceType = '2';  // limit price
    order.Direction = '0';       // buy
    Text(order.CombOffsetFlag, "0");
    Text(order.CombHedgeFlag, "1");
    order.LimitPrice = 4321.5;
    order.VolumeTotalOriginal = 2;
    order.TimeCondition = '3';    // good for the day
    order.VolumeCondition = '1';  // any volume
    order.MinVolume = 1;
    order.ContingentCondition = '1';
    order.ForceCloseReason = '0';
    int result = m_pApi->ReqOrderInsert(&order, ++m_nRequestId);
    m_bOrderSent = result == 0;
    m_nOrderFrontID = m_nFrontID;
    m_nOrderSessionID = m_nSessionID;
    Report("ReqOrderInsert", result);
  }

  // A front knows an order by the front and session that sent it and its
  // reference: another run's order of the day is not this one.
  bool IsOurs(const CQuarnQbncOrderField& order) const {
    return m_bOrderSent && order.FrontID == m_nOrderFrontID && order.SessionID == m_nOrderSessionID &&
           Shown(order.OrderRef) == kOrderRef;
  }

  void Report(const char* request, int result) {
    printf("%s requestId=%d -> %d\n", request, m_nRequestId, result);
    if (result != 0) Finish(false);
  }

  void Finish(bool succeeded) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_bFinished) return;
    m_bFinished = true;
    m_bSucceeded = succeeded;
    m_done.notify_all();
  }

  TApi* m_pApi;
  std::string m_strAuthCode;
  std::string m_strInstrument;
  std::string m_strExchange;
  int m_nRequestId = 0;
  // This session's, and those of the session that sent the order.
  int m_nFrontID = 0;
  int m_nSessionID = 0;
  int m_nOrderFrontID = 0;
  int m_nOrderSessionID = 0;
  bool m_bOrderSent = false;
  bool m_bOrderNoticed = false;
  bool m_bOrderFound = false;

 private:
  static constexpr const char* kOrderRef = "1";
  std::mutex m_lock;
  std::condition_variable m_done;
  bool m_bFinished = false;
  bool m_bSucceeded = false;
};

// The user API's session goes on after the order notice: it subscribes to
// the ordered instrument and ends after a few of its depth records.
class CUserSampleSpi : public CSampleSpi<CQuarnQbncUserApi, CQuarnQbncUserSpi> {
 public:
  using CSampleSpi::CSampleSpi;
  using CQuarnQbncUserSpi::OnRtnDepthMarketData;

  void OnRspSubMarketData(CQuarnQbncSpecificInstrumentField* record, CQuarnQbncRspInfoField* rspInfo, int requestId,
                          bool isLast) override {
    printf("OnRspSubMarketData requestId=%d isLast=%d", requestId, isLast);
    if (record != nullptr) printf(" InstrumentID=%s", Shown(record->InstrumentID).c_str());
    PrintInfo(rspInfo);
    printf("\n");
    if (Failed(rspInfo)) Finish(false);
  }

  void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* record) override {
    printf(
        "OnRtnDepthMarketData InstrumentID=%s UpdateTime=%s.%03d LastPrice=%g Volume=%d HighestPrice=%g "
        "BidPrice1=%g BidVolume1=%d AskPrice1=%g AskVolume1=%d AskPrice5=%g\n",
        Shown(record->InstrumentID).c_str(), Shown(record->UpdateTime).c_str(), record->UpdateMillisec,
        record->LastPrice, record->Volume, record->HighestPrice, record->BidPrice1, record->BidVolume1,
        record->AskPrice1, record->AskVolume1, record->AskPrice5);
    if (m_strInstrument == Shown(record->InstrumentID) && ++m_nDepthRecords == kDepthRecords) Finish(true);
  }

 protected:
  void OrderNoticed() override {
    CQuarnQbncSpecificInstrumentField instrument;
    memset(&instrument, 0, sizeof(instrument));
    Text(instrument.InstrumentID, m_strInstrument.c_str());
    Text(instrument.ExchangeID, m_strExchange.c_str());
    // Sent at once; it takes no request id.
    int result = m_pApi->SubscribeMarketData(&instrument, 1);
    printf("SubscribeMarketData InstrumentID=%s -> %d\n", instrument.InstrumentID, result);
    if (result != 0) Finish(false);
  }

 private:
  static const int kDepthRecords = 3;
  int m_nDepthRecords = 0;
};

// Runs the session on api with spi, then releases it; true when it ended
// as it should.
template <class TApi, class TSpi>
bool RunSession(TApi* api, TSpi& spi, std::string location) {
  api->RegisterSpi(&spi);
  api->RegisterFront(&location[0]);
  api->Init();
  bool succeeded = spi.WaitUntilDone(20);
  api->RegisterSpi(nullptr);
  api->Release();
  return succeeded;
}

}  // namespace

int main(int argc, char** argv) {
  bool trader = argc > 1 && strcmp(argv[1], "--trader") == 0;
  if (trader) {
    argc--;
    argv++;
  }
  if (argc < 2) {
    fprintf(stderr, "usage: %s [--trader] LOCATION [AUTH_CODE]\n", argv[0]);
    return 2;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string location = argv[1];
  const char* authCode = argc > 2 ? argv[2] : "QBNCDEMOAUTHCODE";

  // The counting files go to a directory of their own.
  char directory[] = "/tmp/qbnc-sample-XXXXXX";
  if (mkdtemp(directory) == nullptr) {
    perror("mkdtemp");
    return 1;
  }
  std::string flowPath = std::string(directory) + "/";

  bool succeeded;
  if (trader) {
    printf("trader API version %s\n", CQuarnQbncTraderApi::GetApiVersion());
    CQuarnQbncTraderApi* api = CQuarnQbncTraderApi::CreateQbncTraderApi(flowPath.c_str());
    CSampleSpi<CQuarnQbncTraderApi, CQuarnQbncTraderSpi> spi(api, authCode);
    succeeded = RunSession(api, spi, location);
  } else {
    printf("API version %s\n", CQuarnQbncUserApi::GetApiVersion());
    CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
    CUserSampleSpi spi(api, authCode);
    succeeded = RunSession(api, spi, location);
  }
  printf("released; %s\n", succeeded ? "done" : "FAILED");

  std::string command = "rm -rf '" + std::string(directory) + "'";
  if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", directory);
  return succeeded ? 0 : 1;
}
