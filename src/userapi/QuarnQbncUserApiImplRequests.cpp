#include <cstring>

#include "qbndata/QbnCodec.h"
#include "qbndata/QbnData.h"
#include "userapi/QuarnQbncUserApiImpl.h"

namespace ZVKGlobal {

namespace {
const unsigned char kRequestChain = 'L';
}  // namespace

// Every record-carrying request has the same body: the caller's record, of
// the internal record's layout, is encoded by that record's compiled codec
// as the one field of the shared request package, which then goes to the session's
// dialog or query flow. The flow's answer is the request's result; a queued
// request is then published on the caller's thread, the session to publish
// on taken while the request lock is still held.
#define QBNC_SUBMIT_DIALOG RequestToDialogFlow
#define QBNC_SUBMIT_QUERY RequestToQueryFlow
#define QBNC_REQUEST(name, record, tid, rsp, flow)                                  \
  int CQuarnQbncUserApiImpl::name(CQuarnQbnc##record##Field* pRecord, int requestId) { \
    static_assert(sizeof(CQuarnQbnc##record##Field) == sizeof(CQBN##record##Field),     \
                  "public and internal records differ");                               \
    m_lockRequest.Lock();                                                              \
    m_ReqPackage.PreparePackage(tid, kRequestChain, QBNC_PACKAGE_VERSION);             \
    m_ReqPackage.m_QBNCHeader.RequestId = static_cast<unsigned int>(requestId);        \
    AddRecordField<CQBN##record##Field>(&m_ReqPackage, pRecord);                       \
    int result = QBNC_SUBMIT_##flow();                                                 \
    CQBNCSession* publisher = result == 0 ? TakeForPublishing() : nullptr;            \
    m_lockRequest.UnLock();                                                            \
    if (publisher != nullptr) PublishTaken(publisher);                                 \
    return result;                                                                     \
  }
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
#undef QBNC_SUBMIT_DIALOG
#undef QBNC_SUBMIT_QUERY

}  // namespace ZVKGlobal
