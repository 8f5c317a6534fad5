// The trader API of the QBNC client library, for applications that only
// trade: the operations of CQuarnQbncTraderApi each behave as the user
// operation of the same name (QuarnQbncUserApi.h), with the same results
// and the same rules for the records it takes (never null),
// and the callbacks of CQuarnQbncTraderSpi are made where the user callbacks
// of the same names would be, on the API thread. Market data, and every
// notice or response without a trader callback, is dropped.
//
// Both are binary interfaces: the order of the virtual operations below is
// fixed, and neither class has a virtual destructor. A trader API object is
// ended only by its Release, also from inside a callback: no callback
// starts after it, and the object is freed once the API thread has left
// it; requests not yet written to the front are dropped, unsent, as for
// the user API. The callback object stays the application's; it may be
// replaced or removed (null) at any time.
//
// Generated from src/userapi/QbncTraderApi.def and QbncTraderCallbacks.def,
// over the user lists, by tools/PublicHeaders.cpp; do not edit by hand.
// After a change of the data, rewrite it with
//   cmake --build build --target qbnc_public_headers &&
//   build/qbnc_public_headers --write include/QuarnQbncTraderApi.h
#ifndef QUARN_QBNC_TRADER_API_H
#define QUARN_QBNC_TRADER_API_H

#include "QuarnQbncUserApi.h"

namespace ZVKGlobal {

class CQuarnQbncTraderSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int /*reason*/) {}
  virtual void OnHeartBeatWarning(int /*timeLapse*/) {}
  virtual void OnRspAuthenticate(CQuarnQbncRspAuthenticateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserLogin(CQuarnQbncRspUserLoginField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserLogout(CQuarnQbncUserLogoutField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserPasswordUpdate(CQuarnQbncUserPasswordUpdateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspTradingAccountPasswordUpdate(CQuarnQbncTradingAccountPasswordUpdateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspOrderInsert(CQuarnQbncInputOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspOrderAction(CQuarnQbncInputOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQueryMaxOrderVolume(CQuarnQbncQueryMaxOrderVolumeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOrder(CQuarnQbncOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTrade(CQuarnQbncTradeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPosition(CQuarnQbncInvestorPositionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTradingAccount(CQuarnQbncTradingAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestor(CQuarnQbncInvestorField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTradingCode(CQuarnQbncTradingCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchange(CQuarnQbncExchangeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryProduct(CQuarnQbncProductField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrument(CQuarnQbncInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryDepthMarketData(CQuarnQbncDepthMarketDataField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorSettlementInfo(CQuarnQbncInvestorSettlementInfoField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPositionDetail(CQuarnQbncInvestorPositionDetailField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryNotice(CQuarnQbncNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPositionCombineDetail(CQuarnQbncInvestorPositionCombineDetailField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorProductGroupMargin(CQuarnQbncInvestorProductGroupMarginField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeMarginRate(CQuarnQbncExchangeMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeRate(CQuarnQbncExchangeRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBaseCurrencyAccount(CQuarnQbncBaseCurrencyAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspError(CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnOrder(CQuarnQbncOrderField* /*record*/) {}
  virtual void OnRtnTrade(CQuarnQbncTradeField* /*record*/) {}
  virtual void OnErrRtnOrderInsert(CQuarnQbncInputOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnOrderAction(CQuarnQbncOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnInstrumentStatus(CQuarnQbncInstrumentStatusField* /*record*/) {}
  virtual void OnRtnTradingNotice(CQuarnQbncTradingNoticeInfoField* /*record*/) {}
  virtual void OnRtnErrorConditionalOrder(CQuarnQbncErrorConditionalOrderField* /*record*/) {}
  virtual void OnRspQryTradingNotice(CQuarnQbncTradingNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBrokerTradingParams(CQuarnQbncBrokerTradingParamsField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
};

class CQuarnQbncTraderApi {
 public:
  // Makes a trader API object whose counting files lie under flowPath, as
  // for CreateQbncUserApi; it receives no UDP or multicast market data.
  // Never null.
  QUARN_QBNC_API_EXPORT static CQuarnQbncTraderApi* CreateQbncTraderApi(const char* flowPath);
  // The same text as CQuarnQbncUserApi::GetApiVersion.
  QUARN_QBNC_API_EXPORT static const char* GetApiVersion();

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual int Join() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* location) = 0;
  virtual void RegisterNameServer(char* location) = 0;
  virtual void RegisterLumoUserInfo(CQuarnQbncLumoUserInfoField* record) = 0;
  virtual void RegisterSpi(CQuarnQbncTraderSpi* spi) = 0;
  virtual void SubscribePrivateTopic(QUARN_TE_RESUME_TYPE resumeType) = 0;
  virtual void SubscribePublicTopic(QUARN_TE_RESUME_TYPE resumeType) = 0;
  virtual int ReqAuthenticate(CQuarnQbncReqAuthenticateField* record, int requestId) = 0;
  virtual int ReqUserLogin(CQuarnQbncReqUserLoginField* record, int requestId) = 0;
  virtual int ReqUserLogout(CQuarnQbncUserLogoutField* record, int requestId) = 0;
  virtual int ReqUserPasswordUpdate(CQuarnQbncUserPasswordUpdateField* record, int requestId) = 0;
  virtual int ReqTradingAccountPasswordUpdate(CQuarnQbncTradingAccountPasswordUpdateField* record, int requestId) = 0;
  virtual int ReqOrderInsert(CQuarnQbncInputOrderField* record, int requestId) = 0;
  virtual int ReqOrderAction(CQuarnQbncInputOrderActionField* record, int requestId) = 0;
  virtual int ReqQueryMaxOrderVolume(CQuarnQbncQueryMaxOrderVolumeField* record, int requestId) = 0;
  virtual int ReqInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* record, int requestId) = 0;
  virtual int ReqQryOrder(CQuarnQbncQryOrderField* record, int requestId) = 0;
  virtual int ReqQryTrade(CQuarnQbncQryTradeField* record, int requestId) = 0;
  virtual int ReqQryInvestorPosition(CQuarnQbncQryInvestorPositionField* record, int requestId) = 0;
  virtual int ReqQryTradingAccount(CQuarnQbncQryTradingAccountField* record, int requestId) = 0;
  virtual int ReqQryInvestor(CQuarnQbncQryInvestorField* record, int requestId) = 0;
  virtual int ReqQryTradingCode(CQuarnQbncQryTradingCodeField* record, int requestId) = 0;
  virtual int ReqQryInstrumentMarginRate(CQuarnQbncQryInstrumentMarginRateField* record, int requestId) = 0;
  virtual int ReqQryInstrumentCommissionRate(CQuarnQbncQryInstrumentCommissionRateField* record, int requestId) = 0;
  virtual int ReqQryExchange(CQuarnQbncQryExchangeField* record, int requestId) = 0;
  virtual int ReqQryProduct(CQuarnQbncQryProductField* record, int requestId) = 0;
  virtual int ReqQryInstrument(CQuarnQbncQryInstrumentField* record, int requestId) = 0;
  virtual int ReqQryDepthMarketData(CQuarnQbncQryDepthMarketDataField* record, int requestId) = 0;
  virtual int ReqQryInvestorSettlementInfo(CQuarnQbncQryInvestorSettlementInfoField* record, int requestId) = 0;
  virtual int ReqQryInvestorPositionDetail(CQuarnQbncQryInvestorPositionDetailField* record, int requestId) = 0;
  virtual int ReqQryNotice(CQuarnQbncQryNoticeField* record, int requestId) = 0;
  virtual int ReqQryInvestorSettlementInfoConfirm(CQuarnQbncQryInvestorSettlementInfoConfirmField* record, int requestId) = 0;
  virtual int ReqQryInvestorPositionCombineDetail(CQuarnQbncQryInvestorPositionCombineDetailField* record, int requestId) = 0;
  virtual int ReqQryInvestorProductGroupMargin(CQuarnQbncQryInvestorProductGroupMarginField* record, int requestId) = 0;
  virtual int ReqQryExchangeMarginRate(CQuarnQbncQryExchangeMarginRateField* record, int requestId) = 0;
  virtual int ReqQryExchangeRate(CQuarnQbncQryExchangeRateField* record, int requestId) = 0;
  virtual int ReqQryBaseCurrencyAccount(CQuarnQbncQryBaseCurrencyAccountField* record, int requestId) = 0;
  virtual int ReqQryTradingNotice(CQuarnQbncQryTradingNoticeField* record, int requestId) = 0;
  virtual int ReqQryBrokerTradingParams(CQuarnQbncQryBrokerTradingParamsField* record, int requestId) = 0;

 protected:
  ~CQuarnQbncTraderApi() {}
};

}  // namespace ZVKGlobal

#endif
