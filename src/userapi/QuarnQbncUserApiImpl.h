// The user API object an application gets from CreateQbncUserApi: the
// engine plus the record-carrying request operations and the dispatch of
// received packages to the callbacks.
#ifndef QBNC_USERAPI_QUARNQBNCUSERAPIIMPL_H
#define QBNC_USERAPI_QUARNQBNCUSERAPIIMPL_H

#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

// SIGUSR1 wakes the API thread after every queued request; the handler
// only makes the signal harmless.
void sig_api_handler(int signal);

class CQuarnQbncUserApiImpl : public CQuarnQbncUserApiImplBase {
 public:
  CQuarnQbncUserApiImpl(const char* flowPath, CSelectReactor* reactor, bool useUdp, bool useMulticast);
  ~CQuarnQbncUserApiImpl() override;

#define QBNC_REQUEST(name, record, tid, rsp, flow) \
  int name(CQuarnQbnc##record##Field* record, int requestId) override;
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST

  void SetMarketDataTime(int interval) override;
  void UnSetMarketDataTime() override;
  void HandleResponse(CQBNCPackage* package, unsigned short series) override;
  // Timer 9999 flushes the conflation maps; every timer then goes on to
  // the session factory.
  void OnTimer(int timerId) override;
  // The conflation timer is armed and removed here, on the API thread.
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  // The flush: every updated entry once, depth entries first, each map in
  // InstrumentID order.
  void SendMarketData();
  // Test seam: runs timer 9999's work on the API thread and returns once
  // it is done.
  void TriggerMarketDataTimer();

#include "userapi/QuarnQbncUserApiImplHandlers.inc"

 private:
  // The record of the whole-depth handler, zeroed once: decoding writes
  // every member, so its gaps stay zero without a memset per package.
  CQBNDepthMarketDataField m_DepthRecord;
};

}  // namespace ZVKGlobal

#endif
