#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

// Placeholders until login and authentication are built.
int CQuarnQbncUserApiImplBase::ReqAuthenticate(CQuarnQbncReqAuthenticateField*, int) { return -1; }
int CQuarnQbncUserApiImplBase::ReqUserLogin(CQuarnQbncReqUserLoginField*, int) { return -1; }
void CQuarnQbncUserApiImplBase::OnRspAuthenticate(CQBNCPackage*, unsigned short) {}
void CQuarnQbncUserApiImplBase::GetEthernetMAC(char* mac) { mac[0] = '\0'; }

}  // namespace ZVKGlobal
