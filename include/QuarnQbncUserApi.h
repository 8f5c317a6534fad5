// The user API of the QBNC client library: the operations an application
// calls on the API object (CQuarnQbncUserApi) and the callbacks the library
// makes on the application's callback object (CQuarnQbncUserSpi).
//
// Both are binary interfaces: the order of the virtual operations below is
// fixed, and neither class has a virtual destructor. An API object is ended
// only by its Release; the callback object stays the application's.
// From the moment Release is called no callback starts on any thread; one
// already running finishes. Called from inside a callback, Release returns
// at once and the object goes after that callback has returned. What the
// object has not yet written to the front when Release is called is
// dropped, unsent: a request that returned 0 may never reach the front,
// and one has reached it only once its response or notice has come. Init
// starts the object's threads once: a second Init only says so on
// standard output.
//
// Results of the operations that return int:
//    0  accepted: queued for sending, or sent at once
//   -1  no session with a front: nothing is sent, then or later
//   -2  query refused: too many queries without their last response
//   -3  query refused: too many queries in the current second
//   -4  refused: the request's flow already holds 10000 unsent requests
// ReqUserLogin and the Subscribe... and UnSubscribe... operations that
// return int are sent at once, outside the request flows: -4 never comes
// from them, and what the socket cannot take at once waits in the
// session's send buffer, which has no bound.
//
// The record of a request (ReqAuthenticate, ReqUserLogin and every Req...
// below) must point to a complete record of its type: it is not checked
// for null (a null one ends the program with a segmentation fault) and is
// copied before the call returns. A subscription's array of count records
// is copied likewise; a null one sends a subscription of no records.
//
// A callback receives pointers to records that are valid only during the
// call; every callback has an empty default.
//
// Depth market data: SetMarketDataTime(interval) conflates it, delivering
// each instrument's latest record once every interval milliseconds (1 for
// 0 or less); UnSetMarketDataTime delivers records as they arrive again.
// RegisterChannel(0) delivers complete depth records converted into depth
// records, RegisterChannel(1000) as they are. Init switches conflation off
// and sets the channel to 0, so these calls take effect only after Init;
// made before it they change nothing that Init does not reset.
//
// Generated from src/userapi/QbncUserApi.def, QbncRequests.def and
// QbncCallbacks.def by tools/PublicHeaders.cpp; do not edit by hand. After a
// change of the data, rewrite it with
//   cmake --build build --target qbnc_public_headers &&
//   build/qbnc_public_headers --write include/QuarnQbncUserApi.h
#ifndef QUARN_QBNC_USER_API_H
#define QUARN_QBNC_USER_API_H

#include "QuarnQbncUserApiStruct.h"

#if defined(__GNUC__)
#define QUARN_QBNC_API_EXPORT __attribute__((visibility("default")))
#else
#define QUARN_QBNC_API_EXPORT
#endif

namespace ZVKGlobal {

// Where the login resumes a private or public topic.
enum QUARN_TE_RESUME_TYPE {
  QUARN_RESUME_FROM_START = 0,     // from the first package of the trading day
  QUARN_RESUME_FROM_RECEIVED = 1,  // after the last package received
  QUARN_RESUME_FROM_NOW = 2        // only packages published from now on
};

// A return code of a request refused because its flow is full.
const int QUARN_REQUEST_FLOW_FULL = -4;

class CQuarnQbncUserSpi {
 public:
  virtual void OnFrontConnected() {}
  virtual void OnFrontDisconnected(int /*reason*/) {}
  virtual void OnHeartBeatWarning(int /*timeLapse*/) {}
  virtual void OnRspAuthenticate(CQuarnQbncRspAuthenticateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserLogin(CQuarnQbncRspUserLoginField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserLogout(CQuarnQbncUserLogoutField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspLogoutAll(CQuarnQbncLogoutAllField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspForceUserLogout(CQuarnQbncForceUserLogoutField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUserPasswordUpdate(CQuarnQbncUserPasswordUpdateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspForceUserExit(CQuarnQbncForceUserLogoutField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspTradingAccountPasswordUpdate(CQuarnQbncTradingAccountPasswordUpdateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspOrderInsert(CQuarnQbncInputOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspPrePayOrderInsert(CQuarnQbncPrePayOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspPrePayOrderAction(CQuarnQbncPrePayOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspOrderAction(CQuarnQbncInputOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQueryMaxOrderVolume(CQuarnQbncQueryMaxOrderVolumeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspRemovePrePayOrder(CQuarnQbncRemovePrePayOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspRemovePrePayOrderAction(CQuarnQbncRemovePrePayOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspVerifyInvestorPassword(CQuarnQbncVerifyInvestorPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQueryMaxOrderVolumeWithPrice(CQuarnQbncQueryMaxOrderVolumeWithPriceField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspExecOrderInsert(CQuarnQbncInputExecOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspExecOrderAction(CQuarnQbncInputExecOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspForQuoteInsert(CQuarnQbncInputForQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQuoteInsert(CQuarnQbncInputQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQuoteAction(CQuarnQbncInputQuoteActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspBatchOrderAction(CQuarnQbncInputBatchOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspCombActionInsert(CQuarnQbncInputCombActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsProduct(CQuarnQbncProductField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdProduct(CQuarnQbncProductField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInstrument(CQuarnQbncInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInstrument(CQuarnQbncInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBroker(CQuarnQbncBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBroker(CQuarnQbncBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsTrader(CQuarnQbncTraderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTrader(CQuarnQbncTraderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsPartBroker(CQuarnQbncPartBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdPartBroker(CQuarnQbncPartBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsSuperUser(CQuarnQbncSuperUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdSuperUser(CQuarnQbncSuperUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsSuperUserFunction(CQuarnQbncSuperUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelSuperUserFunction(CQuarnQbncSuperUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInvestor(CQuarnQbncInvestorField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInvestor(CQuarnQbncInvestorField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsTradingCode(CQuarnQbncTradingCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradingCode(CQuarnQbncTradingCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelTradingCode(CQuarnQbncTradingCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInvestorGroup(CQuarnQbncInvestorGroupField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInvestorGroup(CQuarnQbncInvestorGroupField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradingAccount(CQuarnQbncTradingAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInvestorPosition(CQuarnQbncInvestorPositionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerUser(CQuarnQbncBrokerUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBrokerUser(CQuarnQbncBrokerUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerUser(CQuarnQbncBrokerUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerUserFunction(CQuarnQbncBrokerUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerUserFunction(CQuarnQbncBrokerUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInvestor(CQuarnQbncInvestorField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncDeposit(CQuarnQbncSyncDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsExchangeMarginRate(CQuarnQbncExchangeMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdExchangeMarginRate(CQuarnQbncExchangeMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelExchangeMarginRate(CQuarnQbncExchangeMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInvestUnit(CQuarnQbncInvestUnitField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdInvestUnit(CQuarnQbncInvestUnitField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInvestUnit(CQuarnQbncInvestUnitField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncCredit(CQuarnQbncSyncDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncMortgage(CQuarnQbncSyncDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncFundMortgage(CQuarnQbncSyncFundMortgageField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsNotice(CQuarnQbncNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdNotice(CQuarnQbncNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelNotice(CQuarnQbncNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsUserRight(CQuarnQbncUserRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdUserRight(CQuarnQbncUserRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelUserRight(CQuarnQbncUserRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncCharge(CQuarnQbncSyncDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsUserIP(CQuarnQbncUserIPField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdUserIP(CQuarnQbncUserIPField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelUserIP(CQuarnQbncUserIPField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsTradingNotice(CQuarnQbncTradingNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradingNotice(CQuarnQbncTradingNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelTradingNotice(CQuarnQbncTradingNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsCommRateModel(CQuarnQbncCommRateModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdCommRateModel(CQuarnQbncCommRateModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelCommRateModel(CQuarnQbncCommRateModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsMarginModel(CQuarnQbncMarginModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdMarginModel(CQuarnQbncMarginModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelMarginModel(CQuarnQbncMarginModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelLoginForbiddenUser(CQuarnQbncLoginForbiddenUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradingAccountReserve(CQuarnQbncTradingAccountReserveField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsAppUser(CQuarnQbncAppUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdAppUser(CQuarnQbncAppUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelAppUser(CQuarnQbncAppUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsAppInfo(CQuarnQbncAppInfoField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdAppInfo(CQuarnQbncAppInfoField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelAppInfo(CQuarnQbncAppInfoField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsDRIdentity(CQuarnQbncDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdDRIdentity(CQuarnQbncDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelDRIdentity(CQuarnQbncDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsCurrDRIdentity(CQuarnQbncCurrDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdCurrDRIdentity(CQuarnQbncCurrDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelCurrDRIdentity(CQuarnQbncCurrDRIdentityField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsTradeParam(CQuarnQbncTradeParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdTradeParam(CQuarnQbncTradeParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelTradeParam(CQuarnQbncTradeParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsLinkMan(CQuarnQbncLinkManField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdLinkMan(CQuarnQbncLinkManField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelLinkMan(CQuarnQbncLinkManField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsAccountOwnerShip(CQuarnQbncAccountOwnerShipField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdAccountOwnerShip(CQuarnQbncAccountOwnerShipField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelAccountOwnerShip(CQuarnQbncAccountOwnerShipField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsUserRightAssign(CQuarnQbncUserRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdUserRightAssign(CQuarnQbncUserRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelUserRightAssign(CQuarnQbncUserRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsBrokerRightAssign(CQuarnQbncBrokerRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdBrokerRightAssign(CQuarnQbncBrokerRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelBrokerRightAssign(CQuarnQbncBrokerRightAssignField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsAuthenticationCode(CQuarnQbncAuthenticationCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdAuthenticationCode(CQuarnQbncAuthenticationCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelAuthenticationCode(CQuarnQbncAuthenticationCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsDepartment(CQuarnQbncDepartmentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUpdDepartment(CQuarnQbncDepartmentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelDepartment(CQuarnQbncDepartmentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsDepartmentUser(CQuarnQbncDepartmentUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelDepartmentUser(CQuarnQbncDepartmentUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspInsInvestorDepartmentFlat(CQuarnQbncInvestorDepartmentFlatField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspDelInvestorDepartmentFlat(CQuarnQbncInvestorDepartmentFlatField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOrder(CQuarnQbncOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTrade(CQuarnQbncTradeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPosition(CQuarnQbncInvestorPositionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTradingAccount(CQuarnQbncTradingAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestor(CQuarnQbncInvestorField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTradingCode(CQuarnQbncTradingCodeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorGroup(CQuarnQbncInvestorGroupField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBroker(CQuarnQbncBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTrader(CQuarnQbncTraderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryPartBroker(CQuarnQbncPartBrokerField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQrySuperUserFunction(CQuarnQbncSuperUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryUserSession(CQuarnQbncUserSessionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeOrder(CQuarnQbncExchangeOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOrderAction(CQuarnQbncOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeOrderAction(CQuarnQbncExchangeOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQrySuperUser(CQuarnQbncSuperUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchange(CQuarnQbncExchangeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryProduct(CQuarnQbncProductField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrument(CQuarnQbncInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryDepthMarketData(CQuarnQbncDepthMarketDataField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBrokerUser(CQuarnQbncBrokerUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBrokerUserFunction(CQuarnQbncBrokerUserFunctionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestUnit(CQuarnQbncInvestUnitField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTraderOffer(CQuarnQbncTraderOfferField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQrySyncDeposit(CQuarnQbncSyncDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorSettlementInfo(CQuarnQbncInvestorSettlementInfoField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInstrumentStatus(CQuarnQbncInstrumentStatusField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTransferBank(CQuarnQbncTransferBankField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPositionDetail(CQuarnQbncInvestorPositionDetailField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryMDTraderOffer(CQuarnQbncMDTraderOfferField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryNotice(CQuarnQbncNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryCombinationLeg(CQuarnQbncCombinationLegField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQrySyncStatus(CQuarnQbncSyncStatusField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryLinkMan(CQuarnQbncLinkManField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPositionCombineDetail(CQuarnQbncInvestorPositionCombineDetailField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryErrOrder(CQuarnQbncErrOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryErrOrderAction(CQuarnQbncErrOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeSequence(CQuarnQbncExchangeSequenceField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryCommRateModel(CQuarnQbncCommRateModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryEWarrantOffset(CQuarnQbncEWarrantOffsetField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryMarginModel(CQuarnQbncMarginModelField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryLoginForbiddenUser(CQuarnQbncLoginForbiddenUserField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorProductGroupMargin(CQuarnQbncInvestorProductGroupMarginField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeMarginRate(CQuarnQbncExchangeMarginRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeRate(CQuarnQbncExchangeRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQrySyncFundMortgage(CQuarnQbncSyncFundMortgageField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryProductExchRate(CQuarnQbncProductExchRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBatchOrderAction(CQuarnQbncBatchOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryProductGroup(CQuarnQbncProductGroupField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOrderCommRate(CQuarnQbncOrderCommRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOptionInstrCommRate(CQuarnQbncOptionInstrCommRateField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExecOrder(CQuarnQbncExecOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeExecOrder(CQuarnQbncExchangeExecOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExecOrderAction(CQuarnQbncExecOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeExecOrderAction(CQuarnQbncExchangeExecOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryErrExecOrder(CQuarnQbncErrExecOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryErrExecOrderAction(CQuarnQbncErrExecOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryOptionInstrTradingRight(CQuarnQbncOptionInstrTradingRightField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryForQuote(CQuarnQbncForQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeForQuote(CQuarnQbncExchangeForQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryQuote(CQuarnQbncQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeQuote(CQuarnQbncExchangeQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryQuoteAction(CQuarnQbncQuoteActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeQuoteAction(CQuarnQbncExchangeQuoteActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryForQuoteParam(CQuarnQbncForQuoteParamField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryCombInstrumentGuard(CQuarnQbncCombInstrumentGuardField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryCombAction(CQuarnQbncCombActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryExchangeCombAction(CQuarnQbncExchangeCombActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBaseCurrencyAccount(CQuarnQbncBaseCurrencyAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryInvestorPositionLimit(CQuarnQbncInvestorPositionLimitField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspError(CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSubMarketData(CQuarnQbncSpecificInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUnSubMarketData(CQuarnQbncSpecificInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSubMarketDataByExchange(CQuarnQbncExchangeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUnSubMarketDataByExchange(CQuarnQbncExchangeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSubForQuoteRsp(CQuarnQbncSpecificInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspUnSubForQuoteRsp(CQuarnQbncSpecificInstrumentField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnOrder(CQuarnQbncOrderField* /*record*/) {}
  virtual void OnRtnTrade(CQuarnQbncTradeField* /*record*/) {}
  virtual void OnErrRtnOrderInsert(CQuarnQbncInputOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnOrderAction(CQuarnQbncOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnDepthMarketData(CQuarnQbncDepthMarketDataField* /*record*/) {}
  virtual void OnRtnInstrumentStatus(CQuarnQbncInstrumentStatusField* /*record*/) {}
  virtual void OnErrRtnPrePayOrder(CQuarnQbncPrePayOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnPrePayOrderAction(CQuarnQbncPrePayOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnRemovePrePayOrder(CQuarnQbncRemovePrePayOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnRemovePrePayOrderAction(CQuarnQbncRemovePrePayOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnTradingNotice(CQuarnQbncTradingNoticeInfoField* /*record*/) {}
  virtual void OnRtnErrorConditionalOrder(CQuarnQbncErrorConditionalOrderField* /*record*/) {}
  virtual void OnRtnBrokerDeposit(CQuarnQbncBrokerDepositField* /*record*/) {}
  virtual void OnRtnExecOrder(CQuarnQbncExecOrderField* /*record*/) {}
  virtual void OnErrRtnExecOrderInsert(CQuarnQbncInputExecOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnExecOrderAction(CQuarnQbncExecOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnForQuoteInsert(CQuarnQbncInputForQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnQuote(CQuarnQbncQuoteField* /*record*/) {}
  virtual void OnErrRtnQuoteInsert(CQuarnQbncInputQuoteField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnErrRtnQuoteAction(CQuarnQbncQuoteActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnForQuoteRsp(CQuarnQbncForQuoteRspField* /*record*/) {}
  virtual void OnRtnCFMMCTradingAccountToken(CQuarnQbncCFMMCTradingAccountTokenField* /*record*/) {}
  virtual void OnErrRtnBatchOrderAction(CQuarnQbncBatchOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRtnCombAction(CQuarnQbncCombActionField* /*record*/) {}
  virtual void OnErrRtnCombActionInsert(CQuarnQbncInputCombActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/) {}
  virtual void OnRspQryPrePayOrder(CQuarnQbncPrePayOrderField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryPrePayOrderAction(CQuarnQbncPrePayOrderActionField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTradingNotice(CQuarnQbncTradingNoticeField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryBrokerTradingParams(CQuarnQbncBrokerTradingParamsField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQueryBrokerDeposit(CQuarnQbncQueryBrokerDepositField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQueryCFMMCTradingAccountToken(CQuarnQbncQueryCFMMCTradingAccountTokenField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnFromBankToFutureByBank(CQuarnQbncRspTransferField* /*record*/) {}
  virtual void OnRtnFromFutureToBankByBank(CQuarnQbncRspTransferField* /*record*/) {}
  virtual void OnRtnRepealFromBankToFutureByBank(CQuarnQbncRspRepealField* /*record*/) {}
  virtual void OnRtnRepealFromFutureToBankByBank(CQuarnQbncRspRepealField* /*record*/) {}
  virtual void OnRtnFromBankToFutureByFuture(CQuarnQbncRspTransferField* /*record*/) {}
  virtual void OnRtnFromFutureToBankByFuture(CQuarnQbncRspTransferField* /*record*/) {}
  virtual void OnRtnQueryBankBalanceByFuture(CQuarnQbncNotifyQueryAccountField* /*record*/) {}
  virtual void OnRspQueryBankAccountMoneyByFuture(CQuarnQbncReqQueryAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspFutureSignIn(CQuarnQbncFutureSignIOField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspFutureSignOut(CQuarnQbncFutureSignIOField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspSyncKey(CQuarnQbncReqSyncKeyField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspOpenAccountByFuture(CQuarnQbncReqOpenAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnOpenAccountByFuture(CQuarnQbncOpenAccountField* /*record*/) {}
  virtual void OnRspCancelAccountByFuture(CQuarnQbncReqCancelAccountField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnCancelAccountByFuture(CQuarnQbncCancelAccountField* /*record*/) {}
  virtual void OnRspFromBankToFutureByFuture(CQuarnQbncReqTransferField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspFromFutureToBankByFuture(CQuarnQbncReqTransferField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspRepealFromBankToFutureByFutureManual(CQuarnQbncReqRepealField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspRepealFromFutureToBankByFutureManual(CQuarnQbncReqRepealField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryContractBank(CQuarnQbncContractBankField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryTransferSerial(CQuarnQbncTransferSerialField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRspQryAccountregister(CQuarnQbncAccountregisterField* /*record*/, CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}
  virtual void OnRtnDepthMarketData(CQuarnQbncCmplDepthMarketDataField* /*record*/) {}
};

class CQuarnQbncUserApi {
 public:
  // Makes an API object whose counting files lie under flowPath, which is
  // put straight in front of each file name (give a directory with its
  // trailing slash). Never null.
  QUARN_QBNC_API_EXPORT static CQuarnQbncUserApi* CreateQbncUserApi(const char* flowPath,
                                                                  bool useUdp,
                                                                  bool useMulticast);
  QUARN_QBNC_API_EXPORT static const char* GetApiVersion();

  virtual void Release() = 0;
  virtual void Init() = 0;
  virtual int Join() = 0;
  virtual const char* GetTradingDay() = 0;
  virtual void RegisterFront(char* location) = 0;
  virtual void RegisterNameServer(char* location) = 0;
  virtual void RegisterLumoUserInfo(CQuarnQbncLumoUserInfoField* record) = 0;
  virtual void RegisterSpi(CQuarnQbncUserSpi* spi) = 0;
  virtual int SubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) = 0;
  virtual int UnSubscribeMarketData(CQuarnQbncSpecificInstrumentField* instruments, int count) = 0;
  virtual int SubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) = 0;
  virtual int UnSubscribeForQuoteRsp(CQuarnQbncSpecificInstrumentField* instruments, int count) = 0;
  virtual int SubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) = 0;
  virtual int UnSubscribeMarketDataByExchange(CQuarnQbncExchangeField* exchanges, int count) = 0;
  virtual void SubscribePrivateTopic(QUARN_TE_RESUME_TYPE resumeType) = 0;
  virtual void SubscribePublicTopic(QUARN_TE_RESUME_TYPE resumeType) = 0;
  virtual int ReqAuthenticate(CQuarnQbncReqAuthenticateField* record, int requestId) = 0;
  virtual int ReqUserLogin(CQuarnQbncReqUserLoginField* record, int requestId) = 0;
  virtual void SetMarketDataTime(int interval) = 0;
  virtual void UnSetMarketDataTime() = 0;
  virtual void RegisterChannel(int channel) = 0;
  virtual int ReqUserLogout(CQuarnQbncUserLogoutField* record, int requestId) = 0;
  virtual int ReqLogoutAll(CQuarnQbncLogoutAllField* record, int requestId) = 0;
  virtual int ReqForceUserLogout(CQuarnQbncForceUserLogoutField* record, int requestId) = 0;
  virtual int ReqUserPasswordUpdate(CQuarnQbncUserPasswordUpdateField* record, int requestId) = 0;
  virtual int ReqForceUserExit(CQuarnQbncForceUserLogoutField* record, int requestId) = 0;
  virtual int ReqTradingAccountPasswordUpdate(CQuarnQbncTradingAccountPasswordUpdateField* record, int requestId) = 0;
  virtual int ReqOrderInsert(CQuarnQbncInputOrderField* record, int requestId) = 0;
  virtual int ReqPrePayOrderInsert(CQuarnQbncPrePayOrderField* record, int requestId) = 0;
  virtual int ReqPrePayOrderAction(CQuarnQbncPrePayOrderActionField* record, int requestId) = 0;
  virtual int ReqOrderAction(CQuarnQbncInputOrderActionField* record, int requestId) = 0;
  virtual int ReqQueryMaxOrderVolume(CQuarnQbncQueryMaxOrderVolumeField* record, int requestId) = 0;
  virtual int ReqInvestorSettlementInfoConfirm(CQuarnQbncInvestorSettlementInfoConfirmField* record, int requestId) = 0;
  virtual int ReqRemovePrePayOrder(CQuarnQbncRemovePrePayOrderField* record, int requestId) = 0;
  virtual int ReqRemovePrePayOrderAction(CQuarnQbncRemovePrePayOrderActionField* record, int requestId) = 0;
  virtual int ReqVerifyInvestorPassword(CQuarnQbncVerifyInvestorPasswordField* record, int requestId) = 0;
  virtual int ReqQueryMaxOrderVolumeWithPrice(CQuarnQbncQueryMaxOrderVolumeWithPriceField* record, int requestId) = 0;
  virtual int ReqExecOrderInsert(CQuarnQbncInputExecOrderField* record, int requestId) = 0;
  virtual int ReqExecOrderAction(CQuarnQbncInputExecOrderActionField* record, int requestId) = 0;
  virtual int ReqForQuoteInsert(CQuarnQbncInputForQuoteField* record, int requestId) = 0;
  virtual int ReqQuoteInsert(CQuarnQbncInputQuoteField* record, int requestId) = 0;
  virtual int ReqQuoteAction(CQuarnQbncInputQuoteActionField* record, int requestId) = 0;
  virtual int ReqBatchOrderAction(CQuarnQbncInputBatchOrderActionField* record, int requestId) = 0;
  virtual int ReqCombActionInsert(CQuarnQbncInputCombActionField* record, int requestId) = 0;
  virtual int ReqInsProduct(CQuarnQbncProductField* record, int requestId) = 0;
  virtual int ReqUpdProduct(CQuarnQbncProductField* record, int requestId) = 0;
  virtual int ReqInsInstrument(CQuarnQbncInstrumentField* record, int requestId) = 0;
  virtual int ReqUpdInstrument(CQuarnQbncInstrumentField* record, int requestId) = 0;
  virtual int ReqInsBroker(CQuarnQbncBrokerField* record, int requestId) = 0;
  virtual int ReqUpdBroker(CQuarnQbncBrokerField* record, int requestId) = 0;
  virtual int ReqInsTrader(CQuarnQbncTraderField* record, int requestId) = 0;
  virtual int ReqUpdTrader(CQuarnQbncTraderField* record, int requestId) = 0;
  virtual int ReqInsPartBroker(CQuarnQbncPartBrokerField* record, int requestId) = 0;
  virtual int ReqUpdPartBroker(CQuarnQbncPartBrokerField* record, int requestId) = 0;
  virtual int ReqInsSuperUser(CQuarnQbncSuperUserField* record, int requestId) = 0;
  virtual int ReqUpdSuperUser(CQuarnQbncSuperUserField* record, int requestId) = 0;
  virtual int ReqInsSuperUserFunction(CQuarnQbncSuperUserFunctionField* record, int requestId) = 0;
  virtual int ReqDelSuperUserFunction(CQuarnQbncSuperUserFunctionField* record, int requestId) = 0;
  virtual int ReqInsInvestor(CQuarnQbncInvestorField* record, int requestId) = 0;
  virtual int ReqUpdInvestor(CQuarnQbncInvestorField* record, int requestId) = 0;
  virtual int ReqInsTradingCode(CQuarnQbncTradingCodeField* record, int requestId) = 0;
  virtual int ReqUpdTradingCode(CQuarnQbncTradingCodeField* record, int requestId) = 0;
  virtual int ReqDelTradingCode(CQuarnQbncTradingCodeField* record, int requestId) = 0;
  virtual int ReqInsInvestorGroup(CQuarnQbncInvestorGroupField* record, int requestId) = 0;
  virtual int ReqUpdInvestorGroup(CQuarnQbncInvestorGroupField* record, int requestId) = 0;
  virtual int ReqUpdTradingAccount(CQuarnQbncTradingAccountField* record, int requestId) = 0;
  virtual int ReqUpdInvestorPosition(CQuarnQbncInvestorPositionField* record, int requestId) = 0;
  virtual int ReqInsInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* record, int requestId) = 0;
  virtual int ReqUpdInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* record, int requestId) = 0;
  virtual int ReqDelInstrumentMarginRate(CQuarnQbncInstrumentMarginRateField* record, int requestId) = 0;
  virtual int ReqInsInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* record, int requestId) = 0;
  virtual int ReqUpdInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* record, int requestId) = 0;
  virtual int ReqDelInstrumentCommissionRate(CQuarnQbncInstrumentCommissionRateField* record, int requestId) = 0;
  virtual int ReqInsInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* record, int requestId) = 0;
  virtual int ReqUpdInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* record, int requestId) = 0;
  virtual int ReqDelInstrumentTradingRight(CQuarnQbncInstrumentTradingRightField* record, int requestId) = 0;
  virtual int ReqInsBrokerUser(CQuarnQbncBrokerUserField* record, int requestId) = 0;
  virtual int ReqUpdBrokerUser(CQuarnQbncBrokerUserField* record, int requestId) = 0;
  virtual int ReqDelBrokerUser(CQuarnQbncBrokerUserField* record, int requestId) = 0;
  virtual int ReqInsBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* record, int requestId) = 0;
  virtual int ReqUpdBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* record, int requestId) = 0;
  virtual int ReqDelBrokerUserPassword(CQuarnQbncBrokerUserPasswordField* record, int requestId) = 0;
  virtual int ReqInsBrokerUserFunction(CQuarnQbncBrokerUserFunctionField* record, int requestId) = 0;
  virtual int ReqDelBrokerUserFunction(CQuarnQbncBrokerUserFunctionField* record, int requestId) = 0;
  virtual int ReqDelInvestor(CQuarnQbncInvestorField* record, int requestId) = 0;
  virtual int ReqSyncDeposit(CQuarnQbncSyncDepositField* record, int requestId) = 0;
  virtual int ReqInsExchangeMarginRate(CQuarnQbncExchangeMarginRateField* record, int requestId) = 0;
  virtual int ReqUpdExchangeMarginRate(CQuarnQbncExchangeMarginRateField* record, int requestId) = 0;
  virtual int ReqDelExchangeMarginRate(CQuarnQbncExchangeMarginRateField* record, int requestId) = 0;
  virtual int ReqInsInvestUnit(CQuarnQbncInvestUnitField* record, int requestId) = 0;
  virtual int ReqUpdInvestUnit(CQuarnQbncInvestUnitField* record, int requestId) = 0;
  virtual int ReqDelInvestUnit(CQuarnQbncInvestUnitField* record, int requestId) = 0;
  virtual int ReqInsPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* record, int requestId) = 0;
  virtual int ReqUpdPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* record, int requestId) = 0;
  virtual int ReqDelPositionProfitAlgorithm(CQuarnQbncPositionProfitAlgorithmField* record, int requestId) = 0;
  virtual int ReqSyncCredit(CQuarnQbncSyncDepositField* record, int requestId) = 0;
  virtual int ReqSyncMortgage(CQuarnQbncSyncDepositField* record, int requestId) = 0;
  virtual int ReqSyncFundMortgage(CQuarnQbncSyncFundMortgageField* record, int requestId) = 0;
  virtual int ReqInsTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* record, int requestId) = 0;
  virtual int ReqUpdTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* record, int requestId) = 0;
  virtual int ReqDelTradingAccountPassword(CQuarnQbncTradingAccountPasswordField* record, int requestId) = 0;
  virtual int ReqInsNotice(CQuarnQbncNoticeField* record, int requestId) = 0;
  virtual int ReqUpdNotice(CQuarnQbncNoticeField* record, int requestId) = 0;
  virtual int ReqDelNotice(CQuarnQbncNoticeField* record, int requestId) = 0;
  virtual int ReqInsUserRight(CQuarnQbncUserRightField* record, int requestId) = 0;
  virtual int ReqUpdUserRight(CQuarnQbncUserRightField* record, int requestId) = 0;
  virtual int ReqDelUserRight(CQuarnQbncUserRightField* record, int requestId) = 0;
  virtual int ReqSyncCharge(CQuarnQbncSyncDepositField* record, int requestId) = 0;
  virtual int ReqInsBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqUpdBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqDelBrokerWithdrawAlgorithm(CQuarnQbncBrokerWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqInsAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqUpdAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqDelAccountWithdrawAlgorithm(CQuarnQbncAccountWithdrawAlgorithmField* record, int requestId) = 0;
  virtual int ReqInsUserIP(CQuarnQbncUserIPField* record, int requestId) = 0;
  virtual int ReqUpdUserIP(CQuarnQbncUserIPField* record, int requestId) = 0;
  virtual int ReqDelUserIP(CQuarnQbncUserIPField* record, int requestId) = 0;
  virtual int ReqInsTradingNotice(CQuarnQbncTradingNoticeField* record, int requestId) = 0;
  virtual int ReqUpdTradingNotice(CQuarnQbncTradingNoticeField* record, int requestId) = 0;
  virtual int ReqDelTradingNotice(CQuarnQbncTradingNoticeField* record, int requestId) = 0;
  virtual int ReqInsBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* record, int requestId) = 0;
  virtual int ReqUpdBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* record, int requestId) = 0;
  virtual int ReqDelBrokerUserOTPParam(CQuarnQbncBrokerUserOTPParamField* record, int requestId) = 0;
  virtual int ReqInsCommRateModel(CQuarnQbncCommRateModelField* record, int requestId) = 0;
  virtual int ReqUpdCommRateModel(CQuarnQbncCommRateModelField* record, int requestId) = 0;
  virtual int ReqDelCommRateModel(CQuarnQbncCommRateModelField* record, int requestId) = 0;
  virtual int ReqInsMarginModel(CQuarnQbncMarginModelField* record, int requestId) = 0;
  virtual int ReqUpdMarginModel(CQuarnQbncMarginModelField* record, int requestId) = 0;
  virtual int ReqDelMarginModel(CQuarnQbncMarginModelField* record, int requestId) = 0;
  virtual int ReqDelLoginForbiddenUser(CQuarnQbncLoginForbiddenUserField* record, int requestId) = 0;
  virtual int ReqUpdTradingAccountReserve(CQuarnQbncTradingAccountReserveField* record, int requestId) = 0;
  virtual int ReqInsAppUser(CQuarnQbncAppUserField* record, int requestId) = 0;
  virtual int ReqUpdAppUser(CQuarnQbncAppUserField* record, int requestId) = 0;
  virtual int ReqDelAppUser(CQuarnQbncAppUserField* record, int requestId) = 0;
  virtual int ReqInsAppInfo(CQuarnQbncAppInfoField* record, int requestId) = 0;
  virtual int ReqUpdAppInfo(CQuarnQbncAppInfoField* record, int requestId) = 0;
  virtual int ReqDelAppInfo(CQuarnQbncAppInfoField* record, int requestId) = 0;
  virtual int ReqInsDRIdentity(CQuarnQbncDRIdentityField* record, int requestId) = 0;
  virtual int ReqUpdDRIdentity(CQuarnQbncDRIdentityField* record, int requestId) = 0;
  virtual int ReqDelDRIdentity(CQuarnQbncDRIdentityField* record, int requestId) = 0;
  virtual int ReqInsCurrDRIdentity(CQuarnQbncCurrDRIdentityField* record, int requestId) = 0;
  virtual int ReqUpdCurrDRIdentity(CQuarnQbncCurrDRIdentityField* record, int requestId) = 0;
  virtual int ReqDelCurrDRIdentity(CQuarnQbncCurrDRIdentityField* record, int requestId) = 0;
  virtual int ReqInsTradeParam(CQuarnQbncTradeParamField* record, int requestId) = 0;
  virtual int ReqUpdTradeParam(CQuarnQbncTradeParamField* record, int requestId) = 0;
  virtual int ReqDelTradeParam(CQuarnQbncTradeParamField* record, int requestId) = 0;
  virtual int ReqInsLinkMan(CQuarnQbncLinkManField* record, int requestId) = 0;
  virtual int ReqUpdLinkMan(CQuarnQbncLinkManField* record, int requestId) = 0;
  virtual int ReqDelLinkMan(CQuarnQbncLinkManField* record, int requestId) = 0;
  virtual int ReqInsAccountOwnerShip(CQuarnQbncAccountOwnerShipField* record, int requestId) = 0;
  virtual int ReqUpdAccountOwnerShip(CQuarnQbncAccountOwnerShipField* record, int requestId) = 0;
  virtual int ReqDelAccountOwnerShip(CQuarnQbncAccountOwnerShipField* record, int requestId) = 0;
  virtual int ReqInsUserRightAssign(CQuarnQbncUserRightAssignField* record, int requestId) = 0;
  virtual int ReqUpdUserRightAssign(CQuarnQbncUserRightAssignField* record, int requestId) = 0;
  virtual int ReqDelUserRightAssign(CQuarnQbncUserRightAssignField* record, int requestId) = 0;
  virtual int ReqInsBrokerRightAssign(CQuarnQbncBrokerRightAssignField* record, int requestId) = 0;
  virtual int ReqUpdBrokerRightAssign(CQuarnQbncBrokerRightAssignField* record, int requestId) = 0;
  virtual int ReqDelBrokerRightAssign(CQuarnQbncBrokerRightAssignField* record, int requestId) = 0;
  virtual int ReqInsAuthenticationCode(CQuarnQbncAuthenticationCodeField* record, int requestId) = 0;
  virtual int ReqUpdAuthenticationCode(CQuarnQbncAuthenticationCodeField* record, int requestId) = 0;
  virtual int ReqDelAuthenticationCode(CQuarnQbncAuthenticationCodeField* record, int requestId) = 0;
  virtual int ReqInsDepartment(CQuarnQbncDepartmentField* record, int requestId) = 0;
  virtual int ReqUpdDepartment(CQuarnQbncDepartmentField* record, int requestId) = 0;
  virtual int ReqDelDepartment(CQuarnQbncDepartmentField* record, int requestId) = 0;
  virtual int ReqInsDepartmentUser(CQuarnQbncDepartmentUserField* record, int requestId) = 0;
  virtual int ReqDelDepartmentUser(CQuarnQbncDepartmentUserField* record, int requestId) = 0;
  virtual int ReqInsInvestorDepartmentFlat(CQuarnQbncInvestorDepartmentFlatField* record, int requestId) = 0;
  virtual int ReqDelInvestorDepartmentFlat(CQuarnQbncInvestorDepartmentFlatField* record, int requestId) = 0;
  virtual int ReqQryOrder(CQuarnQbncQryOrderField* record, int requestId) = 0;
  virtual int ReqQryTrade(CQuarnQbncQryTradeField* record, int requestId) = 0;
  virtual int ReqQryInvestorPosition(CQuarnQbncQryInvestorPositionField* record, int requestId) = 0;
  virtual int ReqQryTradingAccount(CQuarnQbncQryTradingAccountField* record, int requestId) = 0;
  virtual int ReqQryInvestor(CQuarnQbncQryInvestorField* record, int requestId) = 0;
  virtual int ReqQryTradingCode(CQuarnQbncQryTradingCodeField* record, int requestId) = 0;
  virtual int ReqQryInvestorGroup(CQuarnQbncQryInvestorGroupField* record, int requestId) = 0;
  virtual int ReqQryInstrumentMarginRate(CQuarnQbncQryInstrumentMarginRateField* record, int requestId) = 0;
  virtual int ReqQryInstrumentCommissionRate(CQuarnQbncQryInstrumentCommissionRateField* record, int requestId) = 0;
  virtual int ReqQryInstrumentTradingRight(CQuarnQbncQryInstrumentTradingRightField* record, int requestId) = 0;
  virtual int ReqQryBroker(CQuarnQbncQryBrokerField* record, int requestId) = 0;
  virtual int ReqQryTrader(CQuarnQbncQryTraderField* record, int requestId) = 0;
  virtual int ReqQryPartBroker(CQuarnQbncQryPartBrokerField* record, int requestId) = 0;
  virtual int ReqQrySuperUserFunction(CQuarnQbncQrySuperUserFunctionField* record, int requestId) = 0;
  virtual int ReqQryUserSession(CQuarnQbncQryUserSessionField* record, int requestId) = 0;
  virtual int ReqQryExchangeOrder(CQuarnQbncQryExchangeOrderField* record, int requestId) = 0;
  virtual int ReqQryOrderAction(CQuarnQbncQryOrderActionField* record, int requestId) = 0;
  virtual int ReqQryExchangeOrderAction(CQuarnQbncQryExchangeOrderActionField* record, int requestId) = 0;
  virtual int ReqQrySuperUser(CQuarnQbncQrySuperUserField* record, int requestId) = 0;
  virtual int ReqQryExchange(CQuarnQbncQryExchangeField* record, int requestId) = 0;
  virtual int ReqQryProduct(CQuarnQbncQryProductField* record, int requestId) = 0;
  virtual int ReqQryInstrument(CQuarnQbncQryInstrumentField* record, int requestId) = 0;
  virtual int ReqQryDepthMarketData(CQuarnQbncQryDepthMarketDataField* record, int requestId) = 0;
  virtual int ReqQryBrokerUser(CQuarnQbncQryBrokerUserField* record, int requestId) = 0;
  virtual int ReqQryBrokerUserFunction(CQuarnQbncQryBrokerUserFunctionField* record, int requestId) = 0;
  virtual int ReqQryInvestUnit(CQuarnQbncQryInvestUnitField* record, int requestId) = 0;
  virtual int ReqQryTraderOffer(CQuarnQbncQryTraderOfferField* record, int requestId) = 0;
  virtual int ReqQrySyncDeposit(CQuarnQbncQrySyncDepositField* record, int requestId) = 0;
  virtual int ReqQryInvestorSettlementInfo(CQuarnQbncQryInvestorSettlementInfoField* record, int requestId) = 0;
  virtual int ReqQryInstrumentStatus(CQuarnQbncQryInstrumentStatusField* record, int requestId) = 0;
  virtual int ReqQryTransferBank(CQuarnQbncQryTransferBankField* record, int requestId) = 0;
  virtual int ReqQryInvestorPositionDetail(CQuarnQbncQryInvestorPositionDetailField* record, int requestId) = 0;
  virtual int ReqQryMDTraderOffer(CQuarnQbncQryMDTraderOfferField* record, int requestId) = 0;
  virtual int ReqQryNotice(CQuarnQbncQryNoticeField* record, int requestId) = 0;
  virtual int ReqQryInvestorSettlementInfoConfirm(CQuarnQbncQryInvestorSettlementInfoConfirmField* record, int requestId) = 0;
  virtual int ReqQryCombinationLeg(CQuarnQbncQryCombinationLegField* record, int requestId) = 0;
  virtual int ReqQrySyncStatus(CQuarnQbncQrySyncStatusField* record, int requestId) = 0;
  virtual int ReqQryLinkMan(CQuarnQbncQryLinkManField* record, int requestId) = 0;
  virtual int ReqQryInvestorPositionCombineDetail(CQuarnQbncQryInvestorPositionCombineDetailField* record, int requestId) = 0;
  virtual int ReqQryErrOrder(CQuarnQbncQryErrOrderField* record, int requestId) = 0;
  virtual int ReqQryErrOrderAction(CQuarnQbncQryErrOrderActionField* record, int requestId) = 0;
  virtual int ReqQryExchangeSequence(CQuarnQbncQryExchangeSequenceField* record, int requestId) = 0;
  virtual int ReqQryCommRateModel(CQuarnQbncQryCommRateModelField* record, int requestId) = 0;
  virtual int ReqQryEWarrantOffset(CQuarnQbncQryEWarrantOffsetField* record, int requestId) = 0;
  virtual int ReqQryMarginModel(CQuarnQbncQryMarginModelField* record, int requestId) = 0;
  virtual int ReqQryLoginForbiddenUser(CQuarnQbncQryLoginForbiddenUserField* record, int requestId) = 0;
  virtual int ReqQryInvestorProductGroupMargin(CQuarnQbncQryInvestorProductGroupMarginField* record, int requestId) = 0;
  virtual int ReqQryExchangeMarginRate(CQuarnQbncQryExchangeMarginRateField* record, int requestId) = 0;
  virtual int ReqQryExchangeRate(CQuarnQbncQryExchangeRateField* record, int requestId) = 0;
  virtual int ReqQrySyncFundMortgage(CQuarnQbncQrySyncFundMortgageField* record, int requestId) = 0;
  virtual int ReqQryProductExchRate(CQuarnQbncQryProductExchRateField* record, int requestId) = 0;
  virtual int ReqQryBatchOrderAction(CQuarnQbncQryBatchOrderActionField* record, int requestId) = 0;
  virtual int ReqQryProductGroup(CQuarnQbncQryProductGroupField* record, int requestId) = 0;
  virtual int ReqQryOrderCommRate(CQuarnQbncQryOrderCommRateField* record, int requestId) = 0;
  virtual int ReqQryOptionInstrCommRate(CQuarnQbncQryOptionInstrCommRateField* record, int requestId) = 0;
  virtual int ReqQryExecOrder(CQuarnQbncQryExecOrderField* record, int requestId) = 0;
  virtual int ReqQryExchangeExecOrder(CQuarnQbncQryExchangeExecOrderField* record, int requestId) = 0;
  virtual int ReqQryExecOrderAction(CQuarnQbncQryExecOrderActionField* record, int requestId) = 0;
  virtual int ReqQryExchangeExecOrderAction(CQuarnQbncQryExchangeExecOrderActionField* record, int requestId) = 0;
  virtual int ReqQryErrExecOrder(CQuarnQbncQryErrExecOrderField* record, int requestId) = 0;
  virtual int ReqQryErrExecOrderAction(CQuarnQbncQryErrExecOrderActionField* record, int requestId) = 0;
  virtual int ReqQryOptionInstrTradingRight(CQuarnQbncQryOptionInstrTradingRightField* record, int requestId) = 0;
  virtual int ReqQryForQuote(CQuarnQbncQryForQuoteField* record, int requestId) = 0;
  virtual int ReqQryExchangeForQuote(CQuarnQbncQryExchangeForQuoteField* record, int requestId) = 0;
  virtual int ReqQryQuote(CQuarnQbncQryQuoteField* record, int requestId) = 0;
  virtual int ReqQryExchangeQuote(CQuarnQbncQryExchangeQuoteField* record, int requestId) = 0;
  virtual int ReqQryQuoteAction(CQuarnQbncQryQuoteActionField* record, int requestId) = 0;
  virtual int ReqQryExchangeQuoteAction(CQuarnQbncQryExchangeQuoteActionField* record, int requestId) = 0;
  virtual int ReqQryForQuoteParam(CQuarnQbncQryForQuoteParamField* record, int requestId) = 0;
  virtual int ReqQryCombInstrumentGuard(CQuarnQbncQryCombInstrumentGuardField* record, int requestId) = 0;
  virtual int ReqQryCombAction(CQuarnQbncQryCombActionField* record, int requestId) = 0;
  virtual int ReqQryExchangeCombAction(CQuarnQbncQryExchangeCombActionField* record, int requestId) = 0;
  virtual int ReqQryBaseCurrencyAccount(CQuarnQbncQryBaseCurrencyAccountField* record, int requestId) = 0;
  virtual int ReqQryInvestorPositionLimit(CQuarnQbncQryInvestorPositionLimitField* record, int requestId) = 0;
  virtual int ReqQryPrePayOrder(CQuarnQbncQryPrePayOrderField* record, int requestId) = 0;
  virtual int ReqQryPrePayOrderAction(CQuarnQbncQryPrePayOrderActionField* record, int requestId) = 0;
  virtual int ReqQryTradingNotice(CQuarnQbncQryTradingNoticeField* record, int requestId) = 0;
  virtual int ReqQryBrokerTradingParams(CQuarnQbncQryBrokerTradingParamsField* record, int requestId) = 0;
  virtual int ReqQueryBrokerDeposit(CQuarnQbncQueryBrokerDepositField* record, int requestId) = 0;
  virtual int ReqQueryCFMMCTradingAccountToken(CQuarnQbncQueryCFMMCTradingAccountTokenField* record, int requestId) = 0;
  virtual int ReqQueryBankAccountMoneyByFuture(CQuarnQbncReqQueryAccountField* record, int requestId) = 0;
  virtual int ReqFutureSignIn(CQuarnQbncFutureSignIOField* record, int requestId) = 0;
  virtual int ReqFutureSignOut(CQuarnQbncFutureSignIOField* record, int requestId) = 0;
  virtual int ReqSyncKey(CQuarnQbncReqSyncKeyField* record, int requestId) = 0;
  virtual int ReqOpenAccountByFuture(CQuarnQbncReqOpenAccountField* record, int requestId) = 0;
  virtual int ReqCancelAccountByFuture(CQuarnQbncReqCancelAccountField* record, int requestId) = 0;
  virtual int ReqFromBankToFutureByFuture(CQuarnQbncReqTransferField* record, int requestId) = 0;
  virtual int ReqFromFutureToBankByFuture(CQuarnQbncReqTransferField* record, int requestId) = 0;
  virtual int ReqRepealFromBankToFutureByFutureManual(CQuarnQbncReqRepealField* record, int requestId) = 0;
  virtual int ReqRepealFromFutureToBankByFutureManual(CQuarnQbncReqRepealField* record, int requestId) = 0;
  virtual int ReqQryContractBank(CQuarnQbncQryContractBankField* record, int requestId) = 0;
  virtual int ReqQryTransferSerial(CQuarnQbncQryTransferSerialField* record, int requestId) = 0;
  virtual int ReqQryAccountregister(CQuarnQbncQryAccountregisterField* record, int requestId) = 0;

 protected:
  ~CQuarnQbncUserApi() {}
};

}  // namespace ZVKGlobal

#endif
