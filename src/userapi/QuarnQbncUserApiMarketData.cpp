// The engine's market data over TCP: the depth caches, the incremental
// updates with the sequence check and resynchronisation, the conflation
// upserts and the book merge of complete records.
#include <cstdio>
#include <cstring>

#include "qbndata/QbnCodec.h"
#include "qbndata/QbnCopyRule.h"
#include "userapi/QuarnDepthMarketDataMerge.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

namespace {

const unsigned int TID_REQ_UNSUB_MARKET_DATA = 0x4403;

// Member assignment by name under the copy rule of the depth records:
// integers and scaled prices as they are.
template <class T>
void AssignMember(T& target, const T& source) {
  target = source;
}

template <size_t N>
void AssignMember(char (&target)[N], const char (&source)[N]) {
  QbnCopyText(target, source);
}

inline void AssignMember(double& target, const double& source) { target = QbnCopyDouble(source); }

// A double price into a scaled one, truncated toward zero; values that no
// 64-bit integer holds (NaN, beyond the range) become 0.
inline void AssignMember(long long& target, const double& source) {
  if (!(source > -9.2e18 && source < 9.2e18)) {
    target = 0;
    return;
  }
  target = static_cast<long long>(source);
}

// AssignPiece(target, piece): every member of the piece record replaces the
// target's member of the same name. Instantiated only for the pieces.
#define QBN_RECORD(name, fid, comment, twin, copy)                   \
  template <class T>                                                 \
  void AssignPiece(T* target, const CQBN##name##Field* source) {     \
    (void)target;                                                    \
    (void)source;
#define QBN_ASSIGN(m) AssignMember(target->m, source->m);
#define QBN_CHAR(m) QBN_ASSIGN(m)
#define QBN_TEXT(m, n) QBN_ASSIGN(m)
#define QBN_SHORT(m) QBN_ASSIGN(m)
#define QBN_INT(m) QBN_ASSIGN(m)
#define QBN_INT64(m) QBN_ASSIGN(m)
#define QBN_FLOAT(m) QBN_ASSIGN(m)
#define QBN_DOUBLE(m) QBN_ASSIGN(m)
#define QBN_SEQNO(m) QBN_ASSIGN(m)
#define QBN_END(name) }
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
#undef QBN_ASSIGN

// The pieces of an incremental depth update (0xF103), after its header.
#define QBNC_DEPTH_PIECES(X)                                                                             \
  X(MarketDataSequence) X(MarketDataBase) X(MarketDataStatic) X(MarketDataLastMatch) X(MarketDataBestPrice) \
  X(MarketDataBid23) X(MarketDataAsk23) X(MarketDataBid45) X(MarketDataAsk45) X(MarketDataBid67)            \
  X(MarketDataAsk67) X(MarketDataBid89) X(MarketDataAsk89) X(MarketData10) X(MarketDataExchange)           \
  X(MarketDataAveragePrice)

// The pieces of an incremental complete-depth update (0xF106).
#define QBNC_CMPL_PIECES(X)                                                                                  \
  X(MarketDataAveragePriceCmpl) X(MarketDataBaseCmpl) X(MarketDataStaticCmpl) X(MarketDataLastMatchCmpl)        \
  X(MarketDataExchange) X(MarketDataBestBidPrice) X(MarketDataBestAskPrice) X(MarketDataBid2) X(MarketDataAsk2) \
  X(MarketDataBid3) X(MarketDataAsk3) X(MarketDataBid4) X(MarketDataAsk4) X(MarketDataBid5) X(MarketDataAsk5)    \
  X(MarketDataBid6) X(MarketDataAsk6) X(MarketDataBid7) X(MarketDataAsk7) X(MarketDataBid8) X(MarketDataAsk8)    \
  X(MarketDataBid9) X(MarketDataAsk9) X(MarketDataBid10) X(MarketDataAsk10) X(MarketDataImplBid1)               \
  X(MarketDataImplAsk1) X(MarketDataImplBid2) X(MarketDataImplAsk2) X(MarketDataFactor)

// The unbound cache variant takes the double-valued pieces in place of the
// scaled and implied ones.
#define QBNC_CMPL_CACHE_PIECES(X)                                                                             \
  X(MarketDataBase) X(MarketDataStatic) X(MarketDataLastMatch) X(MarketDataAveragePrice) X(MarketDataExchange) \
  X(MarketDataBestBidPrice) X(MarketDataBestAskPrice) X(MarketDataBid2) X(MarketDataAsk2) X(MarketDataBid3)    \
  X(MarketDataAsk3) X(MarketDataBid4) X(MarketDataAsk4) X(MarketDataBid5) X(MarketDataAsk5) X(MarketDataBid6)  \
  X(MarketDataAsk6) X(MarketDataBid7) X(MarketDataAsk7) X(MarketDataBid8) X(MarketDataAsk8) X(MarketDataBid9)  \
  X(MarketDataAsk9) X(MarketDataBid10) X(MarketDataAsk10) X(MarketDataFactor)

// Decodes the current field as TPiece and assigns it. A field shorter than
// the piece's stream is skipped: zeros decoded into its missing tail would
// overwrite cached values with a value the front never sent.
template <class TPiece, class T>
bool ApplyPiece(const CFieldTypeIterator& it, T* target) {
  if (static_cast<int>(it.GetFieldLength()) < TQbnCodec<TPiece>::kStreamSize) return false;
  TPiece piece;
  TQbnCodec<TPiece>::Decode(reinterpret_cast<char*>(&piece), it.GetFieldBody());
  AssignPiece(target, &piece);
  return true;
}

#define QBNC_PIECE_CASE(name)           \
  case CQBN##name##Field::FIELD_ID:     \
    ApplyPiece<CQBN##name##Field>(it, target); \
    return;

void ApplyDepthPiece(const CFieldTypeIterator& it, CQBNDepthMarketDataField* target) {
  switch (it.GetFieldID()) { QBNC_DEPTH_PIECES(QBNC_PIECE_CASE) default: return; }
}

void ApplyCmplPiece(const CFieldTypeIterator& it, CQBNCmplDepthMarketDataField* target) {
  switch (it.GetFieldID()) { QBNC_CMPL_PIECES(QBNC_PIECE_CASE) default: return; }
}

void ApplyCmplCachePiece(const CFieldTypeIterator& it, CQBNCmplDepthMarketDataField* target) {
  switch (it.GetFieldID()) { QBNC_CMPL_CACHE_PIECES(QBNC_PIECE_CASE) default: return; }
}

#undef QBNC_PIECE_CASE

// The package's first header piece of full length.
template <class THeader>
bool FindHeader(CQBNCPackage* package, THeader* header) {
  for (CRecordFieldIterator<THeader> it(package->Address(), package->GetTail()); !it.IsEnd(); it.Next()) {
    if (static_cast<int>(it.GetFieldLength()) < THeader::m_Describe.StreamSize) continue;
    it.Retrieve(header);
    return true;
  }
  return false;
}

// Applies every piece after the header, in package order; later headers
// and fields of other ids are skipped.
template <class THeader, class T, class TApply>
void ApplyPieces(CQBNCPackage* package, T* target, TApply apply) {
  for (CFieldTypeIterator it(package->Address(), package->GetTail()); !it.IsEnd(); it.Next()) {
    if (it.GetFieldID() == THeader::FIELD_ID) continue;
    apply(it, target);
  }
}

template <size_t N>
void CopyText(char (&target)[N], const char* source) {
  memset(target, 0, N);
  memcpy(target, source, strnlen(source, N - 1));
}

}  // namespace

// Book merge and price transform.

void CQuarnQbncUserApiImplBase::HandleDepthMarketData(CQuarnQbncDepthMarketDataField* out,
                                                      CQBNCmplDepthMarketDataField* in) {
  CQBNCmplDepthMarketDataField scratch;
  MergeDepthMarketData(&scratch, in);
  TransformDepthMarketData(out, &scratch);
}

void CQuarnQbncUserApiImplBase::TransformDepthMarketData(CQuarnQbncDepthMarketDataField* out,
                                                         CQBNCmplDepthMarketDataField* in) {
  TransformCmplDepthMarketData(out, in);
}

void CQuarnQbncUserApiImplBase::MergeDepthMarketData(CQBNCmplDepthMarketDataField* out,
                                                     CQBNCmplDepthMarketDataField* in) {
  MergeCmplDepthMarketData(out, in);
}

// Whole records into the caches.

void CQuarnQbncUserApiImplBase::OnRtnDepthMarketData(CQBNDepthMarketDataField* record, unsigned short) {
  CLockGuard<CMutex> guard(m_lockMarketData);
  m_DepthMarketDataStorage.Store(*record);
}

void CQuarnQbncUserApiImplBase::OnRtnCmplDepthMarketData(CQBNCmplDepthMarketDataField* record, unsigned short) {
  CLockGuard<CMutex> guard(m_lockMarketData);
  // Re-bases the sequence and ends a resynchronisation.
  CQuarnTopicCmplDepthMarketDataField* cached = m_CmplDepthMarketDataStorage.Store(*record);
  cached->IsResyncPending = 0;
}

// Conflation maps.

void CQuarnQbncUserApiImplBase::UpsertConflated(const CQBNDepthMarketDataField* record) {
  CLockGuard<CMutex> guard(m_lockConflation);
  CInterQBNDepthMarketDataField& entry = m_mapDepthMarketData[CUFStringType<30>(record->InstrumentID)];
  CopyRecord(&entry, record);
  entry.IsUpdated = 1;
}

void CQuarnQbncUserApiImplBase::UpsertConflated(const CQBNCmplDepthMarketDataField* record) {
  CLockGuard<CMutex> guard(m_lockConflation);
  CInterQBNCmplDepthMarketDataField& entry = m_mapCmplDepthMarketData[CUFStringType<30>(record->InstrumentID)];
  CopyRecord(&entry, record);
  entry.IsUpdated = 1;
}

void CQuarnQbncUserApiImplBase::ClearConflation() {
  CLockGuard<CMutex> guard(m_lockConflation);
  m_mapDepthMarketData.clear();
  m_mapCmplDepthMarketData.clear();
}

// Incremental updates. The callbacks get a copy made under the cache lock
// and are made after it is released: the receivers spin on that lock, and
// a callback may do anything, Release included.

void CQuarnQbncUserApiImplBase::OnIntlRtnDepthMarketData(CQBNCPackage* package, unsigned short) {
  CQBNMarketDataUpdateTimeField header;
  if (!FindHeader(package, &header)) return;
  CQuarnQbncDepthMarketDataField delivered;
  bool deliver = false;
  {
    CLockGuard<CMutex> guard(m_lockMarketData);
    CQuarnTopicDepthMarketDataField* cached = m_DepthMarketDataStorage.FindOrCreate(header.InstrumentID);
    AssignPiece(cached, &header);
    ApplyPieces<CQBNMarketDataUpdateTimeField>(package, static_cast<CQBNDepthMarketDataField*>(cached),
                                               ApplyDepthPiece);
    if (m_pSpi.load() != nullptr && !m_bMarketDataTime.load()) {
      memcpy(static_cast<void*>(&delivered), static_cast<CQBNDepthMarketDataField*>(cached), sizeof(delivered));
      deliver = true;
    } else {
      UpsertConflated(cached);
    }
  }
  if (!deliver) return;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnRtnDepthMarketData(&delivered);
}

bool CQuarnQbncUserApiImplBase::SendResyncUnsubscribe(CQuarnTopicCmplDepthMarketDataField* cached) {
  CQBNSpecificInstrumentField instrument;
  memset(&instrument, 0, sizeof(instrument));
  CopyText(instrument.InstrumentID, cached->InstrumentID);
  CopyText(instrument.ExchangeID, cached->ExchangeID);
  CLockGuard<CMutex> guard(m_lockRequest);
  m_ReqPackage.PreparePackage(TID_REQ_UNSUB_MARKET_DATA, 'L', QBNC_PACKAGE_VERSION);
  m_ReqPackage.AddField(&CQBNSpecificInstrumentField::m_Describe, &instrument);
  return RequestDirectly() == 0;
}

void CQuarnQbncUserApiImplBase::OnIntlRtnCmplDepthMarketData(CQBNCPackage* package, unsigned short) {
  CQBNMarketDataUpdateTimeCmplField header;
  if (!FindHeader(package, &header)) {
    printf("InstrumentID and MDSequenceNum not find\n");
    fflush(stdout);
    return;
  }
  CQBNCmplDepthMarketDataField delivered;
  int channel = -1;
  {
    CLockGuard<CMutex> guard(m_lockMarketData);
    CQuarnTopicCmplDepthMarketDataField* cached = m_CmplDepthMarketDataStorage.Find(header.InstrumentID);
    if (cached != nullptr) {
      // In 64 bits: the next of the largest number is no int.
      long long next = static_cast<long long>(cached->MDSequenceNum) + 1;
      if (header.MDSequenceNum < next) return;
      if (header.MDSequenceNum > next) {
        if (!cached->IsResyncPending && SendResyncUnsubscribe(cached)) {
          cached->IsResyncPending = 1;
          cached->ResyncAnswersAwaited++;
        }
        return;
      }
    }
    if (cached == nullptr) cached = m_CmplDepthMarketDataStorage.FindOrCreate(header.InstrumentID);
    AssignPiece(cached, &header);
    ApplyPieces<CQBNMarketDataUpdateTimeCmplField>(package, static_cast<CQBNCmplDepthMarketDataField*>(cached),
                                                   ApplyCmplPiece);
    if (m_pSpi.load() == nullptr || m_bMarketDataTime.load()) {
      UpsertConflated(cached);
    } else {
      channel = m_nChannel.load();
      if (channel == QBNC_CHANNEL_DEPTH || channel == QBNC_CHANNEL_CMPL) {
        memcpy(&delivered, static_cast<CQBNCmplDepthMarketDataField*>(cached), sizeof(delivered));
      }
    }
  }
  DeliverCmpl(&delivered, channel);
}

void CQuarnQbncUserApiImplBase::DeliverCmpl(CQBNCmplDepthMarketDataField* record, int channel) {
  if (channel == QBNC_CHANNEL_DEPTH) {
    CQuarnQbncDepthMarketDataField depth;
    HandleDepthMarketData(&depth, record);
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr) spi->OnRtnDepthMarketData(&depth);
  } else if (channel == QBNC_CHANNEL_CMPL) {
    CQuarnQbncUserSpi* spi = m_pSpi.load();
    if (spi != nullptr) spi->OnRtnDepthMarketData(reinterpret_cast<CQuarnQbncCmplDepthMarketDataField*>(record));
  }
}

void CQuarnQbncUserApiImplBase::OnIntlRtnCmplCacheDepthMarketData(CQBNCPackage* package) {
  CQBNMarketDataUpdateTimeCmplField header;
  if (!FindHeader(package, &header)) return;
  CQuarnQbncDepthMarketDataField depth;
  bool deliver = false;
  {
    CLockGuard<CMutex> guard(m_lockMarketData);
    CQuarnTopicCmplDepthMarketDataField* cached = m_CmplDepthMarketDataStorage.FindOrCreate(header.InstrumentID);
    AssignPiece(cached, &header);
    ApplyPieces<CQBNMarketDataUpdateTimeCmplField>(package, static_cast<CQBNCmplDepthMarketDataField*>(cached),
                                                   ApplyCmplCachePiece);
    if (m_pSpi.load() == nullptr || m_bMarketDataTime.load()) {
      UpsertConflated(cached);
    } else {
      HandleDepthMarketData(&depth, cached);
      deliver = true;
    }
  }
  if (!deliver) return;
  CQuarnQbncUserSpi* spi = m_pSpi.load();
  if (spi != nullptr) spi->OnRtnDepthMarketData(&depth);
}

bool CQuarnQbncUserApiImplBase::TakeResyncAnswer(const char* instrumentId, CQBNSpecificInstrumentField* resubscribe) {
  CLockGuard<CMutex> guard(m_lockMarketData);
  CQuarnTopicCmplDepthMarketDataField* cached = m_CmplDepthMarketDataStorage.Find(instrumentId);
  // Only an answer to the engine's own unsubscribe is taken; the
  // application's answers reach the application.
  if (cached == nullptr || cached->ResyncAnswersAwaited == 0) return false;
  cached->ResyncAnswersAwaited--;
  if (!cached->IsResyncPending) return false;
  memset(resubscribe, 0, sizeof(*resubscribe));
  CopyText(resubscribe->InstrumentID, cached->InstrumentID);
  CopyText(resubscribe->ExchangeID, cached->ExchangeID);
  return true;
}

void CQuarnQbncUserApiImplBase::ResetMarketDataOnSessionLoss() {
  {
    CLockGuard<CMutex> guard(m_lockMarketData);
    m_DepthMarketDataStorage.Clear();
    // No instrument stays in resynchronisation and no answer of the lost
    // session is awaited. The sequence numbers stay: an update missed
    // while the session was down shows as a gap, and only a whole record
    // re-bases an instrument.
    for (size_t i = 0; i < m_CmplDepthMarketDataStorage.GetCount(); i++) {
      CQuarnTopicCmplDepthMarketDataField& record = m_CmplDepthMarketDataStorage.GetRecord(i);
      record.IsResyncPending = 0;
      record.ResyncAnswersAwaited = 0;
    }
  }
  ClearConflation();
}

}  // namespace ZVKGlobal
