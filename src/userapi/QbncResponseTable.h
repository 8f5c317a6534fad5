// The dispatch table of received packages as constant data: the response
// TIDs of QbncRequests.def and the rows of QbncResponses.def, each with how
// it is handled and, for a plain handler, the slot of the callback it makes.
// HandleResponse expands the same two files into its switch; this table is
// for checking them and for tools.
#ifndef QBNC_USERAPI_QBNCRESPONSETABLE_H
#define QBNC_USERAPI_QBNCRESPONSETABLE_H

#include <cstddef>
#include <string_view>
#include <type_traits>

// The callbacks' names in slot order.
inline constexpr std::string_view g_QbncCallbackNames[] = {
#define QBNC_SPI_PLAIN(name, parameters, arguments) #name,
#define QBNC_SPI_RSP(name, record) #name,
#define QBNC_SPI_RTN(name, record) #name,
#define QBNC_SPI_ERRRTN(name, record) #name,
#define QBNC_SPI_ERROR(name) #name,
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
};
inline constexpr int g_nQbncCallbackCount = sizeof(g_QbncCallbackNames) / sizeof(g_QbncCallbackNames[0]);

// Whether candidate is prefix followed by name.
constexpr bool QbncNameIs(std::string_view candidate, std::string_view prefix, std::string_view name) {
  if (candidate.size() != prefix.size() + name.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); i++)
    if (candidate[i] != prefix[i]) return false;
  for (std::size_t i = 0; i < name.size(); i++)
    if (candidate[prefix.size() + i] != name[i]) return false;
  return true;
}

// The slot of the callback prefix + name, -1 when there is none and -2 when
// the name is overloaded (it then names no single slot).
constexpr int QbncCallbackSlot(std::string_view prefix, std::string_view name) {
  int found = -1;
  for (int i = 0; i < g_nQbncCallbackCount; i++) {
    if (!QbncNameIs(g_QbncCallbackNames[i], prefix, name)) continue;
    if (found != -1) return -2;
    found = i;
  }
  return found;
}

constexpr int QbncCallbackSlot(std::string_view name) { return QbncCallbackSlot(std::string_view(), name); }

// The slot of the response callback OnRsp<Name> of the request Req<Name>.
constexpr int QbncResponseSlot(std::string_view request) {
  return request.substr(0, 3) == "Req" ? QbncCallbackSlot("OnRsp", request.substr(3)) : -1;
}

enum EQbncDispatchKind {
  QBNC_DISPATCH_PLAIN,  // the plain handler of Callback, in the shape of its form
  QBNC_DISPATCH_OWN,    // a handler of CQuarnQbncUserApiImpl of its own
  QBNC_DISPATCH_ENGINE  // an operation of the engine base
};

struct TQbncDispatch {
  unsigned int TID;
  EQbncDispatchKind Kind;
  int Callback;             // the slot, for a plain handler; else -1
  std::string_view Handler; // the callback's or the handler's name
};

// A plain row; a slot that names no callback stops the build here. Each row
// finds its slot in a constant evaluation of its own (the template argument),
// which keeps every evaluation within the compilers' step limits.
constexpr TQbncDispatch QbncPlainDispatch(unsigned int tid, int slot) {
  return {tid, QBNC_DISPATCH_PLAIN, slot, g_QbncCallbackNames[slot]};
}

inline constexpr TQbncDispatch g_QbncDispatch[] = {
#define QBNC_REQUEST(operation, record, requestTid, responseTid, flow) \
  QbncPlainDispatch(responseTid, std::integral_constant<int, QbncResponseSlot(#operation)>::value),
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
#define QBNC_RESPONSE(tid, callback) QbncPlainDispatch(tid, std::integral_constant<int, QbncCallbackSlot(#callback)>::value),
#define QBNC_RESPONSE_OWN(tid, handler) {tid, QBNC_DISPATCH_OWN, -1, #handler},
#define QBNC_RESPONSE_ENGINE(tid, handler) {tid, QBNC_DISPATCH_ENGINE, -1, #handler},
#include "userapi/QbncResponses.def"
#undef QBNC_RESPONSE
#undef QBNC_RESPONSE_OWN
#undef QBNC_RESPONSE_ENGINE
};
inline constexpr int g_nQbncDispatchCount = sizeof(g_QbncDispatch) / sizeof(g_QbncDispatch[0]);

#endif
