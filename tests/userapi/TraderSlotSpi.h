// A trader callback object that records every callback it receives with
// the callback's slot, as the trader interface is published: written out
// by hand, apart from the trader lists, so a row of the lists in the wrong
// place shows as a call recorded under another slot.
#ifndef QBNC_TESTS_USERAPI_TRADERSLOTSPI_H
#define QBNC_TESTS_USERAPI_TRADERSLOTSPI_H

#include "QuarnQbncTraderApi.h"
#include "userapi/SlotSpi.h"

// Each override passes a fixed slot number. It must equal the callback's row in kTraderCases and
// its enum value in the threaded test, or checks compare against the wrong row.
class CTraderSlotSpi : public CSlotRecorder<ZVKGlobal::CQuarnQbncTraderSpi> {
 public:
  // Plain records a callback that has no record, with one int argument. That argument is 0 here,
  // and the reason or time lapse in the next two callbacks.
  void OnFrontConnected() override { Plain(0, 0); }
  void OnFrontDisconnected(int reason) override { Plain(1, reason); }
  void OnHeartBeatWarning(int timeLapse) override { Plain(2, timeLapse); }
  // sizeof(*r) is not evaluated at run time, so it is valid even when r is null. The authenticate
  // response with response information alone arrives that way.
  void OnRspAuthenticate(ZVKGlobal::CQuarnQbncRspAuthenticateField* r, TRspInfo* info, int id, bool last) override {
    // The size passed is that of the declared struct type, which the callback test compares with
    // the field description's StructSize.
    Add(3, r, sizeof(*r), info, id, last);
  }
  void OnRspUserLogin(ZVKGlobal::CQuarnQbncRspUserLoginField* r, TRspInfo* info, int id, bool last) override {
    Add(4, r, sizeof(*r), info, id, last);
  }
  void OnRspUserLogout(ZVKGlobal::CQuarnQbncUserLogoutField* r, TRspInfo* info, int id, bool last) override {
    Add(5, r, sizeof(*r), info, id, last);
  }
  void OnRspUserPasswordUpdate(ZVKGlobal::CQuarnQbncUserPasswordUpdateField* r, TRspInfo* info, int id, bool last) override {
    Add(6, r, sizeof(*r), info, id, last);
  }
  void OnRspTradingAccountPasswordUpdate(ZVKGlobal::CQuarnQbncTradingAccountPasswordUpdateField* r, TRspInfo* info, int id, bool last) override {
    Add(7, r, sizeof(*r), info, id, last);
  }
  void OnRspOrderInsert(ZVKGlobal::CQuarnQbncInputOrderField* r, TRspInfo* info, int id, bool last) override {
    Add(8, r, sizeof(*r), info, id, last);
  }
  void OnRspOrderAction(ZVKGlobal::CQuarnQbncInputOrderActionField* r, TRspInfo* info, int id, bool last) override {
    Add(9, r, sizeof(*r), info, id, last);
  }
  void OnRspQueryMaxOrderVolume(ZVKGlobal::CQuarnQbncQueryMaxOrderVolumeField* r, TRspInfo* info, int id, bool last) override {
    Add(10, r, sizeof(*r), info, id, last);
  }
  void OnRspInvestorSettlementInfoConfirm(ZVKGlobal::CQuarnQbncInvestorSettlementInfoConfirmField* r, TRspInfo* info, int id, bool last) override {
    Add(11, r, sizeof(*r), info, id, last);
  }
  // Slot 12 is the callback the release test acts on.
  void OnRspQryOrder(ZVKGlobal::CQuarnQbncOrderField* r, TRspInfo* info, int id, bool last) override {
    Add(12, r, sizeof(*r), info, id, last);
  }
  void OnRspQryTrade(ZVKGlobal::CQuarnQbncTradeField* r, TRspInfo* info, int id, bool last) override {
    Add(13, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorPosition(ZVKGlobal::CQuarnQbncInvestorPositionField* r, TRspInfo* info, int id, bool last) override {
    Add(14, r, sizeof(*r), info, id, last);
  }
  void OnRspQryTradingAccount(ZVKGlobal::CQuarnQbncTradingAccountField* r, TRspInfo* info, int id, bool last) override {
    Add(15, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestor(ZVKGlobal::CQuarnQbncInvestorField* r, TRspInfo* info, int id, bool last) override {
    Add(16, r, sizeof(*r), info, id, last);
  }
  void OnRspQryTradingCode(ZVKGlobal::CQuarnQbncTradingCodeField* r, TRspInfo* info, int id, bool last) override {
    Add(17, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInstrumentMarginRate(ZVKGlobal::CQuarnQbncInstrumentMarginRateField* r, TRspInfo* info, int id, bool last) override {
    Add(18, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInstrumentCommissionRate(ZVKGlobal::CQuarnQbncInstrumentCommissionRateField* r, TRspInfo* info, int id, bool last) override {
    Add(19, r, sizeof(*r), info, id, last);
  }
  void OnRspQryExchange(ZVKGlobal::CQuarnQbncExchangeField* r, TRspInfo* info, int id, bool last) override {
    Add(20, r, sizeof(*r), info, id, last);
  }
  void OnRspQryProduct(ZVKGlobal::CQuarnQbncProductField* r, TRspInfo* info, int id, bool last) override {
    Add(21, r, sizeof(*r), info, id, last);
  }
  // Slot 22 receives the demo session's instrument records.
  void OnRspQryInstrument(ZVKGlobal::CQuarnQbncInstrumentField* r, TRspInfo* info, int id, bool last) override {
    Add(22, r, sizeof(*r), info, id, last);
  }
  void OnRspQryDepthMarketData(ZVKGlobal::CQuarnQbncDepthMarketDataField* r, TRspInfo* info, int id, bool last) override {
    Add(23, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorSettlementInfo(ZVKGlobal::CQuarnQbncInvestorSettlementInfoField* r, TRspInfo* info, int id, bool last) override {
    Add(24, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorPositionDetail(ZVKGlobal::CQuarnQbncInvestorPositionDetailField* r, TRspInfo* info, int id, bool last) override {
    Add(25, r, sizeof(*r), info, id, last);
  }
  void OnRspQryNotice(ZVKGlobal::CQuarnQbncNoticeField* r, TRspInfo* info, int id, bool last) override {
    Add(26, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorSettlementInfoConfirm(ZVKGlobal::CQuarnQbncInvestorSettlementInfoConfirmField* r, TRspInfo* info, int id, bool last) override {
    Add(27, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorPositionCombineDetail(ZVKGlobal::CQuarnQbncInvestorPositionCombineDetailField* r, TRspInfo* info, int id, bool last) override {
    Add(28, r, sizeof(*r), info, id, last);
  }
  void OnRspQryInvestorProductGroupMargin(ZVKGlobal::CQuarnQbncInvestorProductGroupMarginField* r, TRspInfo* info, int id, bool last) override {
    Add(29, r, sizeof(*r), info, id, last);
  }
  void OnRspQryExchangeMarginRate(ZVKGlobal::CQuarnQbncExchangeMarginRateField* r, TRspInfo* info, int id, bool last) override {
    Add(30, r, sizeof(*r), info, id, last);
  }
  void OnRspQryExchangeRate(ZVKGlobal::CQuarnQbncExchangeRateField* r, TRspInfo* info, int id, bool last) override {
    Add(31, r, sizeof(*r), info, id, last);
  }
  void OnRspQryBaseCurrencyAccount(ZVKGlobal::CQuarnQbncBaseCurrencyAccountField* r, TRspInfo* info, int id, bool last) override {
    Add(32, r, sizeof(*r), info, id, last);
  }
  // No record: a null pointer with size 0, so the call is recorded without a record.
  void OnRspError(TRspInfo* info, int id, bool last) override { Add(33, nullptr, 0, info, id, last); }
  // Notices pass no response information, request id 0 and last false, the values the notice
  // expectations check.
  void OnRtnOrder(ZVKGlobal::CQuarnQbncOrderField* r) override { Add(34, r, sizeof(*r), nullptr, 0, false); }
  void OnRtnTrade(ZVKGlobal::CQuarnQbncTradeField* r) override { Add(35, r, sizeof(*r), nullptr, 0, false); }
  // Error notices pass response information, but request id 0 and last false.
  void OnErrRtnOrderInsert(ZVKGlobal::CQuarnQbncInputOrderField* r, TRspInfo* info) override {
    Add(36, r, sizeof(*r), info, 0, false);
  }
  void OnErrRtnOrderAction(ZVKGlobal::CQuarnQbncOrderActionField* r, TRspInfo* info) override {
    Add(37, r, sizeof(*r), info, 0, false);
  }
  void OnRtnInstrumentStatus(ZVKGlobal::CQuarnQbncInstrumentStatusField* r) override {
    Add(38, r, sizeof(*r), nullptr, 0, false);
  }
  void OnRtnTradingNotice(ZVKGlobal::CQuarnQbncTradingNoticeInfoField* r) override {
    Add(39, r, sizeof(*r), nullptr, 0, false);
  }
  void OnRtnErrorConditionalOrder(ZVKGlobal::CQuarnQbncErrorConditionalOrderField* r) override {
    Add(40, r, sizeof(*r), nullptr, 0, false);
  }
  // Slots 41 and 42 follow the notice callbacks, matching their rows in kTraderCases rather than
  // sitting with the other query callbacks.
  void OnRspQryTradingNotice(ZVKGlobal::CQuarnQbncTradingNoticeField* r, TRspInfo* info, int id, bool last) override {
    Add(41, r, sizeof(*r), info, id, last);
  }
  void OnRspQryBrokerTradingParams(ZVKGlobal::CQuarnQbncBrokerTradingParamsField* r, TRspInfo* info, int id, bool last) override {
    Add(42, r, sizeof(*r), info, id, last);
  }
};

#endif
