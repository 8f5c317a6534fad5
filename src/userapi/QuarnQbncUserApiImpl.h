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
  void OnTimer(int timerId) override;

#include "userapi/QuarnQbncUserApiImplHandlers.inc"
};

}  // namespace ZVKGlobal

#endif
