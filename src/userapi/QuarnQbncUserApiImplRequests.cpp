#include "userapi/QuarnQbncUserApiImpl.h"

namespace ZVKGlobal {

// Placeholder bodies until the request operations are built.
#define QBNC_REQUEST(name, record, tid, rsp, flow) \
  int CQuarnQbncUserApiImpl::name(CQuarnQbnc##record##Field*, int) { return -1; }
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST

}  // namespace ZVKGlobal
