// A callback object that records every callback it receives, with the
// callback's slot, copies of its record and response information, the
// request id and the last flag. Generated from the callback list, so every
// callback is overridden. Callbacks may come from any thread.
#ifndef QBNC_TESTS_USERAPI_SLOTSPI_H
#define QBNC_TESTS_USERAPI_SLOTSPI_H

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "support/Deadline.h"

struct TSpiCall {
  int slot = -1;
  bool hasRecord = false;
  std::string record;  // the record's bytes, sizeof the record
  bool hasRspInfo = false;
  int errorId = 0;
  std::string errorMsg;
  int requestId = 0;
  bool isLast = false;
  int argument = 0;  // reason or time lapse of the plain callbacks
};

// Records the calls of a callback interface; the derived class overrides
// each callback with a call of Plain or Add and its slot.
template <class TInterface>
class CSlotRecorder : public TInterface {
 public:
  typedef ZVKGlobal::CQuarnQbncRspInfoField TRspInfo;

  // Run inside each callback, on the caller's thread, before the call is
  // recorded.
  std::function<void(const TSpiCall&)> onCall;

  std::vector<TSpiCall> Calls() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
  }
  // Until done(calls) holds; false when the time ran out (milliseconds).
  bool WaitFor(const std::function<bool(const std::vector<TSpiCall>&)>& done, int timeout = kWaitMs) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return done(m_calls); });
  }
  // Until a call of the slot with that request id has come.
  bool WaitForCall(int slot, int requestId = 0, int timeout = kWaitMs) {
    return WaitFor(
        [&](const std::vector<TSpiCall>& calls) {
          for (const TSpiCall& c : calls)
            if (c.slot == slot && c.requestId == requestId) return true;
          return false;
        },
        timeout);
  }

 protected:
  static int PlainArgument() { return 0; }
  static int PlainArgument(int value) { return value; }

  void Plain(int slot, int argument) {
    TSpiCall call;
    call.slot = slot;
    call.argument = argument;
    Push(call);
  }
  void Add(int slot, const void* record, size_t size, TRspInfo* info, int requestId, bool isLast) {
    TSpiCall call;
    call.slot = slot;
    call.hasRecord = record != nullptr;
    if (record != nullptr) call.record.assign(static_cast<const char*>(record), size);
    call.hasRspInfo = info != nullptr;
    if (info != nullptr) {
      call.errorId = info->ErrorID;
      call.errorMsg.assign(info->ErrorMsg, strnlen(info->ErrorMsg, sizeof(info->ErrorMsg)));
    }
    call.requestId = requestId;
    call.isLast = isLast;
    Push(call);
  }

 private:
  void Push(const TSpiCall& call) {
    if (onCall) onCall(call);
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(call);
    m_changed.notify_all();
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<TSpiCall> m_calls;
};

// Every user callback, each recorded with its slot.
class CSlotSpi : public CSlotRecorder<ZVKGlobal::CQuarnQbncUserSpi> {
 public:
#define QBNC_SLOT_SPI_SLOT (__COUNTER__ - kFirstSlot - 1)
  enum { kFirstSlot = __COUNTER__ };
#define QBNC_SPI_PLAIN(name, parameters, arguments) \
  void name parameters override { Plain(QBNC_SLOT_SPI_SLOT, PlainArgument arguments); }
#define QBNC_SPI_RSP(name, record)                                                                          \
  void name(ZVKGlobal::CQuarnQbnc##record##Field* r, TRspInfo* info, int requestId, bool isLast) override { \
    Add(QBNC_SLOT_SPI_SLOT, r, sizeof(*r), info, requestId, isLast);                                       \
  }
#define QBNC_SPI_RTN(name, record) \
  void name(ZVKGlobal::CQuarnQbnc##record##Field* r) override { Add(QBNC_SLOT_SPI_SLOT, r, sizeof(*r), nullptr, 0, false); }
#define QBNC_SPI_ERRRTN(name, record)                                        \
  void name(ZVKGlobal::CQuarnQbnc##record##Field* r, TRspInfo* info) override { \
    Add(QBNC_SLOT_SPI_SLOT, r, sizeof(*r), info, 0, false);                 \
  }
#define QBNC_SPI_ERROR(name) \
  void name(TRspInfo* info, int requestId, bool isLast) override { Add(QBNC_SLOT_SPI_SLOT, nullptr, 0, info, requestId, isLast); }
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
#undef QBNC_SLOT_SPI_SLOT
};

#endif
