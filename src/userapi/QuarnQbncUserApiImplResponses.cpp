#include "userapi/QuarnQbncUserApiImpl.h"

namespace ZVKGlobal {

// Placeholder until the response dispatch is built.
void CQuarnQbncUserApiImpl::HandleResponse(CQBNCPackage*, unsigned short) {}

}  // namespace ZVKGlobal
