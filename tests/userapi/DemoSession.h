// The demo front's session as the API tests drive it: the requests it
// answers (authentication, login, the demo order) and the look-ups on the
// callbacks a recorder kept, and the waits for them.
#ifndef QBNC_TESTS_USERAPI_DEMOSESSION_H
#define QBNC_TESTS_USERAPI_DEMOSESSION_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "userapi/QbncResponseTable.h"
#include "userapi/SlotSpi.h"

namespace demosession {

template <size_t N>
void Text(char (&target)[N], const char* text) {
  snprintf(target, N, "%s", text);
}

// The nth call of the slot, null when there are fewer.
inline const TSpiCall* Find(const std::vector<TSpiCall>& calls, int slot, size_t nth = 0) {
  for (const TSpiCall& call : calls) {
    if (call.slot != slot) continue;
    if (nth-- == 0) return &call;
  }
  return nullptr;
}

// The same by the user callback's name.
inline const TSpiCall* Find(const std::vector<TSpiCall>& calls, const char* callback, size_t nth = 0) {
  return Find(calls, QbncCallbackSlot(callback), nth);
}

// Until the recorder holds the nth call of the slot (0 the first).
template <class TRecorder>
bool WaitForNth(TRecorder& spi, int slot, size_t nth = 0) {
  return spi.WaitFor([slot, nth](const std::vector<TSpiCall>& calls) { return Find(calls, slot, nth) != nullptr; });
}

template <class TRecorder>
bool WaitForNth(TRecorder& spi, const char* callback, size_t nth = 0) {
  return WaitForNth(spi, QbncCallbackSlot(callback), nth);
}

// The record a call received, zero-filled past what it carried.
template <class TRecord>
TRecord RecordOf(const TSpiCall& call) {
  TRecord record;
  memset(&record, 0, sizeof(record));
  memcpy(&record, call.record.data(), std::min(sizeof(record), call.record.size()));
  return record;
}

inline ZVKGlobal::CQuarnQbncReqAuthenticateField AuthenticateRequest(const char* productInfo, const char* code) {
  ZVKGlobal::CQuarnQbncReqAuthenticateField request;
  memset(&request, 0, sizeof(request));
  Text(request.BrokerID, "9999");
  Text(request.UserID, "demo");
  Text(request.UserProductInfo, productInfo);
  Text(request.AuthCode, code);
  return request;
}

inline ZVKGlobal::CQuarnQbncReqUserLoginField LoginRequest() {
  ZVKGlobal::CQuarnQbncReqUserLoginField request;
  memset(&request, 0, sizeof(request));
  Text(request.BrokerID, "9999");
  Text(request.UserID, "demo");
  Text(request.Password, "secret");
  return request;
}

// Buys 2 qb2701 at 4321.5 under order reference 7.
inline ZVKGlobal::CQuarnQbncInputOrderField OrderRequest() {
  ZVKGlobal::CQuarnQbncInputOrderField order;
  memset(&order, 0, sizeof(order));
  Text(order.BrokerID, "9999");
  Text(order.InvestorID, "demo");
  Text(order.InstrumentID, "qb2701");
  Text(order.OrderRef, "7");
  order.Direction = '0';
  order.LimitPrice = 4321.5;
  order.VolumeTotalOriginal = 2;
  return order;
}

}  // namespace demosession

#endif
