// The dispatch of received packages by TID, and the response handlers.
#include <cstring>

#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/QuarnQbncUserApiImpl.h"

namespace ZVKGlobal {

namespace {

// The package's first response information into info; false when it has none.
bool GetRspInfo(CQBNCPackage* package, CQuarnQbncRspInfoField* info) {
  // Zeroed first, so a package without the field leaves no stale values; callers then pass nullptr
  // instead of the zeroed record.
  memset(info, 0, sizeof(*info));
  return GetSingleRecordField<CQBNRspInfoField>(package, info) > 0;
}

// Chain 'L' marks the final package of a response, the same chain value the requests are sent
// with.
bool IsLastPackage(CQBNCPackage* package) { return package->m_QBNCHeader.Chain == 'L'; }

int RequestIdOf(CQBNCPackage* package) { return static_cast<int>(package->m_QBNCHeader.RequestId); }

}  // namespace

// Routes a received package by its header's TransactionId to exactly one handler; series is passed
// through unchanged.
void CQuarnQbncUserApiImpl::HandleResponse(CQBNCPackage* package, unsigned short series) {
  typedef void (CQuarnQbncUserApiImpl::*THandler)(CQBNCPackage*, unsigned short);
  // The plain handler of every callback, by slot; none for the callbacks
  // that no package makes.
  static constexpr THandler kPlainHandlers[] = {
#define QBNC_SPI_PLAIN(name, parameters, arguments) nullptr,
#define QBNC_SPI_RSP(name, record) \
  &CQuarnQbncUserApiImpl::OnRspShape<CQBN##record##Field, CQuarnQbnc##record##Field, &CQuarnQbncUserSpi::name>,
#define QBNC_SPI_RTN(name, record) \
  &CQuarnQbncUserApiImpl::OnRtnShape<CQBN##record##Field, CQuarnQbnc##record##Field, &CQuarnQbncUserSpi::name>,
#define QBNC_SPI_ERRRTN(name, record) \
  &CQuarnQbncUserApiImpl::OnErrRtnShape<CQBN##record##Field, CQuarnQbnc##record##Field, &CQuarnQbncUserSpi::name>,
#define QBNC_SPI_ERROR(name) &CQuarnQbncUserApiImpl::name,
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
  };
  // A callback added to QbncCallbacks.def without a matching entry here stops the build rather
  // than shifting every later slot.
  static_assert(sizeof(kPlainHandlers) / sizeof(kPlainHandlers[0]) == g_nQbncCallbackCount,
                "one plain handler per callback slot");
  // The same as data the compilers can test at build time.
  static constexpr bool kHasPlainHandler[] = {
#define QBNC_SPI_PLAIN(name, parameters, arguments) false,
#define QBNC_SPI_RSP(name, record) true,
#define QBNC_SPI_RTN(name, record) true,
#define QBNC_SPI_ERRRTN(name, record) true,
#define QBNC_SPI_ERROR(name) true,
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
  };

  // An exact match of the TID; a duplicate TID does not compile, nor does a
  // row whose callback has no plain handler.
#define QBNC_PLAIN_CASE(tid, slot)                                                             \
  case tid: {                                                                                  \
    constexpr int kSlot = slot;                                                                \
    static_assert(kSlot >= 0 && kHasPlainHandler[kSlot], "a callback of the shapes");          \
    (this->*kPlainHandlers[kSlot])(package, series);                                          \
    return;                                                                                    \
  }
  // The cases come from three tables: each request's response TID goes to its operation's response
  // slot, and each response row goes to a plain callback slot, an own handler or an engine
  // handler.
  switch (package->m_QBNCHeader.TransactionId) {
#define QBNC_REQUEST(operation, record, requestTid, responseTid, flow) \
  QBNC_PLAIN_CASE(responseTid, QbncResponseSlot(#operation))
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
#define QBNC_RESPONSE(tid, callback) QBNC_PLAIN_CASE(tid, QbncCallbackSlot(#callback))
#define QBNC_RESPONSE_OWN(tid, handler) \
  case tid:                             \
    handler(package, series);           \
    return;
#define QBNC_RESPONSE_ENGINE(tid, handler) \
  case tid:                                \
    handler(package, series);              \
    return;
#include "userapi/QbncResponses.def"
#undef QBNC_RESPONSE
#undef QBNC_RESPONSE_OWN
#undef QBNC_RESPONSE_ENGINE
#undef QBNC_PLAIN_CASE
    // Any TID in none of the tables lands here, so an unknown package is dropped without reaching
    // the application.
    default:
      // Not a package for the application: ignored.
      return;
  }
}

// Shared body of the request responses. take may consume a record so the application never sees
// it; otherwise deliver hands the record, response info, request id and an isLast flag to the
// current spi.
template <class TField, class TRecord, class TTake, class TDeliver>
void CQuarnQbncUserApiImpl::RespondRecords(CQBNCPackage* package, TTake take, TDeliver deliver) {
  CQuarnQbncRspInfoField info;
  // The response info, or nullptr when absent, is the same for every record of the package.
  CQuarnQbncRspInfoField* rspInfo = GetRspInfo(package, &info) ? &info : nullptr;
  TRecord record;
  memset(&record, 0, sizeof(record));
  bool delivered = false;
  // Walks only fields of TField's type between the package start and its tail.
  CRecordFieldIterator<TField> it(package->Address(), package->GetTail());
  while (!it.IsEnd()) {
    it.Retrieve(&record);
    // Advance first: whether another record follows decides isLast.
    it.Next();
    // A consumed record is never delivered and does not count as delivered.
    if (take(record, rspInfo)) {
      // A consumed last record ends the run without the closing call.
      if (it.IsEnd()) return;
      continue;
    }
    // The spi is reloaded for each record, so one cleared mid-package stops further calls; a
    // skipped record leaves delivered false.
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi == nullptr) continue;
    delivered = true;
    // isLast is true only for the final record of the final package of the response.
    deliver(spi, &record, rspInfo, RequestIdOf(package), IsLastPackage(package) && it.IsEnd());
  }
  // With no record delivered, for an empty package or a null spi, one closing call with a null
  // record and isLast true still reports rspInfo and the request id.
  if (delivered) return;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) deliver(spi, static_cast<TRecord*>(nullptr), rspInfo, RequestIdOf(package), true);
}

template <class TField, class TRecord,
          void (CQuarnQbncUserSpi::*Callback)(TRecord*, CQuarnQbncRspInfoField*, int, bool)>
void CQuarnQbncUserApiImpl::OnRspShape(CQBNCPackage* package, unsigned short) {
  // A take that never consumes: every record of a plain response shape reaches its callback.
  RespondRecords<TField, TRecord>(
      package, [](TRecord&, CQuarnQbncRspInfoField*) { return false; },
      [](CQuarnQbncUserSpi* spi, TRecord* record, CQuarnQbncRspInfoField* rspInfo, int requestId, bool isLast) {
        (spi->*Callback)(record, rspInfo, requestId, isLast);
      });
}

// Pushed records carry no response info or request id; an empty package calls nothing.
template <class TField, class TRecord, void (CQuarnQbncUserSpi::*Callback)(TRecord*)>
void CQuarnQbncUserApiImpl::OnRtnShape(CQBNCPackage* package, unsigned short) {
  TRecord record;
  memset(&record, 0, sizeof(record));
  for (CRecordFieldIterator<TField> it(package->Address(), package->GetTail()); !it.IsEnd();
       it.Next()) {
    it.Retrieve(&record);
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr) (spi->*Callback)(&record);
  }
}

// Like RespondRecords without request id or isLast: each record goes out with the package's
// response info, and if none was delivered the callback gets a null record once.
template <class TField, class TRecord, void (CQuarnQbncUserSpi::*Callback)(TRecord*, CQuarnQbncRspInfoField*)>
void CQuarnQbncUserApiImpl::OnErrRtnShape(CQBNCPackage* package, unsigned short) {
  CQuarnQbncRspInfoField info;
  CQuarnQbncRspInfoField* rspInfo = GetRspInfo(package, &info) ? &info : nullptr;
  TRecord record;
  memset(&record, 0, sizeof(record));
  bool delivered = false;
  for (CRecordFieldIterator<TField> it(package->Address(), package->GetTail()); !it.IsEnd();
       it.Next()) {
    it.Retrieve(&record);
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi == nullptr) continue;
    delivered = true;
    (spi->*Callback)(&record, rspInfo);
  }
  if (delivered) return;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) (spi->*Callback)(nullptr, rspInfo);
}

// Only the response info is read; the call is always marked last.
void CQuarnQbncUserApiImpl::OnRspError(CQBNCPackage* package, unsigned short) {
  CQuarnQbncRspInfoField info;
  CQuarnQbncRspInfoField* rspInfo = GetRspInfo(package, &info) ? &info : nullptr;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnRspError(rspInfo, RequestIdOf(package), true);
}

// The trading day is only taken from a login whose response info is present and has ErrorID 0.
void CQuarnQbncUserApiImpl::OnRspUserLogin(CQBNCPackage* package, unsigned short series) {
  // A login through a subscriber (series 1, as most fronts answer it) is
  // followed towards its UDP login here alone; one routed by the engine
  // (series 0) has been followed already.
  if (series != 0) FollowLoginResponse(package);
  RespondRecords<CQBNRspUserLoginField, CQuarnQbncRspUserLoginField>(
      package,
      [this](CQuarnQbncRspUserLoginField& record, CQuarnQbncRspInfoField* rspInfo) {
        // Both branches return false, so every login record is still delivered to the application.
        if (rspInfo == nullptr || rspInfo->ErrorID != 0) return false;
        // A login routed by the engine has had its day already: unchanged.
        TakeTradingDay(record.TradingDay);
        return false;
      },
      [](CQuarnQbncUserSpi* spi, CQuarnQbncRspUserLoginField* record, CQuarnQbncRspInfoField* rspInfo,
         int requestId, bool isLast) { spi->OnRspUserLogin(record, rspInfo, requestId, isLast); });
}

// Records that are answers to the engine's own resynchronisation unsubscribe are consumed here and
// kept from the application; all others are delivered.
void CQuarnQbncUserApiImpl::OnRspUnSubMarketData(CQBNCPackage* package, unsigned short) {
  RespondRecords<CQBNSpecificInstrumentField, CQuarnQbncSpecificInstrumentField>(
      package,
      [this](CQuarnQbncSpecificInstrumentField& record, CQuarnQbncRspInfoField*) {
        // True means the answer was taken for resubscription and the application does not see this
        // record.
        return ResubscribeResyncing(record);
      },
      [](CQuarnQbncUserSpi* spi, CQuarnQbncSpecificInstrumentField* record, CQuarnQbncRspInfoField* rspInfo,
         int requestId, bool isLast) { spi->OnRspUnSubMarketData(record, rspInfo, requestId, isLast); });
}

}  // namespace ZVKGlobal
