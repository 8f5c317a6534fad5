// The trader interfaces are binary interfaces: every operation and callback
// keeps the virtual slot of its index, each stands for the user operation or
// callback of the index given with it, and the facade forwards each
// operation to that user operation with its arguments and result
// unchanged. The indexes are written out here apart from the trader lists.
// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the slot's byte offset in the table of virtual operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

#include "QuarnQbncTraderApi.h"
#include "userapi/QuarnQbncTraderApiImpl.h"

using namespace ZVKGlobal;

namespace {

// Reads the vtable slot out of a pointer to a virtual member function, assuming the Itanium
// two-word layout of function word and this-adjustment. For a virtual member the first word is 1
// plus the slot's byte offset. Slot 3 on a 64-bit target is stored as 25, and (25 - 1) / 8 gives
// 3. A first word with the low bit clear is reported as -1, which no listed index equals.
template <class TMember>
long SlotOf(TMember member) {
  // This fails to compile on a target whose member function pointers are not two words, instead of
  // reading garbage.
  static_assert(sizeof(TMember) == 2 * sizeof(std::uintptr_t), "Itanium pointer to member function");
  std::uintptr_t words[2];
  // memcpy copies the pointer's bytes without an invalid cast between member pointer and integers.
  memcpy(words, &member, sizeof(words));
  if ((words[0] & 1) == 0) return -1;  // not virtual
  return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// Arguments told apart by value: a pointer argument points nowhere but is
// distinct for each position, numbers are odd values.
template <class T>
T Argument(int position) {
  // Each argument is derived only from its type and position, so calling twice with the same
  // position yields the same value. Pointers are never dereferenced.
  if constexpr (std::is_pointer<T>::value) {
    // Position 0 gives 0x10000 and position 1 gives 0x10100, so pointer arguments in different
    // positions always differ.
    return reinterpret_cast<T>(static_cast<std::uintptr_t>(0x10000 + 0x100 * position));
  } else if constexpr (std::is_enum<T>::value) {
    // Every enum argument is 2, so enum arguments are not told apart by position.
    return static_cast<T>(2);
  } else {
    // Position 0 gives 4711 and position 2 gives 4713.
    return static_cast<T>(4711 + position);
  }
}

// Flattens a pointer or arithmetic value into one word, so calls of any signature can be compared
// as vectors of words.
template <class T>
std::uintptr_t Word(T value) {
  if constexpr (std::is_pointer<T>::value) {
    return reinterpret_cast<std::uintptr_t>(value);
  } else {
    return static_cast<std::uintptr_t>(value);
  }
}

// What one call of an operation left: the arguments it was given and what
// it returned, as words.
struct TCall {
  // The slot is filled only by the recording user API. A call built by CallWith keeps -1 there.
  long slot = -1;
  // One word per argument, in parameter order.
  std::vector<std::uintptr_t> arguments;
  // This stays 0 for operations returning void, on both the recording side and the calling side.
  std::uintptr_t result = 0;
};

// A user API object that records the slot and arguments of each call and
// returns a result of its own for each slot.
class CRecordingUserApi : public CQuarnQbncUserApi {
 public:
  // Each forwarded call appends one entry. The test clears this between probes.
  std::vector<TCall> calls;


 private:
  // Gives each slot a result of its own, so a facade returning the wrong operation's result is
  // caught. An int result of slot 17 is 1017. A pointer result is kTexts + slot, a distinct
  // address inside the array for any slot below 300.
  template <class TResult>
  static TResult Result(long slot) {
    if constexpr (std::is_same<TResult, int>::value) {
      return static_cast<int>(1000 + slot);
    } else {
      return kTexts + slot;
    }
  }
  // Callable built inside each override with its slot. Invoked with the override's arguments, it
  // records them as words and returns the slot's result.
  template <class TResult>
  struct TRecorder {
    CRecordingUserApi* api;
    long slot;
    template <class... TArgs>
    TResult operator()(TArgs... args) {
      TCall call;
      call.slot = slot;
      call.arguments = {Word(args)...};
      // A void operation is recorded without a result.
      if constexpr (std::is_void<TResult>::value) {
        api->calls.push_back(call);
      } else {
        // The result is recorded before being returned, so the test can compare it with what the
        // facade handed back.
        TResult result = Result<TResult>(slot);
        call.result = Word(result);
        api->calls.push_back(call);
        return result;
      }
    }
  };
  // This exists only to supply distinct addresses. Its contents are never read.
  static constexpr char kTexts[300] = {};

// Numbers each override by the order of expansion. __COUNTER__ increases at every use, and
// kFirstSlot captures it once. If kFirstSlot is 10, the first override sees 11 and gets 11 - 10 -
// 1 = 0, the next gets 1, and so on. This matches the vtable only while the included lists declare
// operations in the interface's order and nothing else expands __COUNTER__ between them.
#define QBNC_RECORDING_SLOT (__COUNTER__ - kFirstSlot - 1)
  enum { kFirstSlot = __COUNTER__ };
// args arrives parenthesised, so appending it to the braced TRecorder turns it into a call with
// the operation's own parameters.
#define QBNC_API_OP(result, name, params, args) \
  result name params override { return TRecorder<result>{this, QBNC_RECORDING_SLOT} args; }
#include "userapi/QbncUserApi.def"
#undef QBNC_API_OP
// Request operations are expanded after the plain operations, so their numbers continue where the
// plain list stopped.
#define QBNC_REQUEST(name, record, tid, rsp, flow)                      \
  int name(CQuarnQbnc##record##Field* r, int requestId) override {      \
    return TRecorder<int>{this, QBNC_RECORDING_SLOT}(r, requestId);     \
  }
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
#undef QBNC_RECORDING_SLOT
};

// Calls a trader operation with distinct arguments; the call as the
// application made it.
typedef std::function<TCall(CQuarnQbncTraderApi*)> TProbe;

// Calls one trader operation with the positional arguments from Argument and returns what was
// passed and returned as words. The arguments are computed twice, once for the record and once for
// the call, which matches because Argument depends only on type and position.
template <class TResult, class... TArgs, size_t... I>
TCall CallWith(CQuarnQbncTraderApi* api, TResult (CQuarnQbncTraderApi::*operation)(TArgs...),
               std::index_sequence<I...>) {
  TCall call;
  call.arguments = {Word(Argument<TArgs>(static_cast<int>(I)))...};
  if constexpr (std::is_void<TResult>::value) {
    (api->*operation)(Argument<TArgs>(static_cast<int>(I))...);
  } else {
    call.result = Word((api->*operation)(Argument<TArgs>(static_cast<int>(I))...));
  }
  return call;
}

// Captures the member pointer so the table can hold one uniformly typed probe per operation.
// index_sequence_for supplies positions 0 to n-1.
template <class TResult, class... TArgs>
TProbe Probe(TResult (CQuarnQbncTraderApi::*operation)(TArgs...)) {
  return [operation](CQuarnQbncTraderApi* api) {
    return CallWith(api, operation, std::index_sequence_for<TArgs...>());
  };
}

// One expected row per trader operation. index and userIndex are the expected vtable slots, while
// slot and userSlot are the slots measured with SlotOf.
struct TOperation {
  long index;
  const char* name;
  // For RegisterSpi both userIndex and userSlot are -1, so the row's equality check holds
  // trivially.
  long userIndex;  // -1: none
  long slot;
  long userSlot;
  // Release and RegisterSpi have no probe because the forwarding test handles them separately.
  TProbe probe;  // null: not a plain forward
};

// The trader operations in their order, each with the index of the user
// operation it forwards to.
const TOperation kOperations[] = {
    {0, "Release", 0, SlotOf(&CQuarnQbncTraderApi::Release), SlotOf(&CQuarnQbncUserApi::Release), nullptr},
    {1, "Init", 1, SlotOf(&CQuarnQbncTraderApi::Init), SlotOf(&CQuarnQbncUserApi::Init),
     Probe(&CQuarnQbncTraderApi::Init)},
    {2, "Join", 2, SlotOf(&CQuarnQbncTraderApi::Join), SlotOf(&CQuarnQbncUserApi::Join),
     Probe(&CQuarnQbncTraderApi::Join)},
    {3, "GetTradingDay", 3, SlotOf(&CQuarnQbncTraderApi::GetTradingDay), SlotOf(&CQuarnQbncUserApi::GetTradingDay),
     Probe(&CQuarnQbncTraderApi::GetTradingDay)},
    {4, "RegisterFront", 4, SlotOf(&CQuarnQbncTraderApi::RegisterFront), SlotOf(&CQuarnQbncUserApi::RegisterFront),
     Probe(&CQuarnQbncTraderApi::RegisterFront)},
    {5, "RegisterNameServer", 5, SlotOf(&CQuarnQbncTraderApi::RegisterNameServer), SlotOf(&CQuarnQbncUserApi::RegisterNameServer),
     Probe(&CQuarnQbncTraderApi::RegisterNameServer)},
    {6, "RegisterLumoUserInfo", 6, SlotOf(&CQuarnQbncTraderApi::RegisterLumoUserInfo), SlotOf(&CQuarnQbncUserApi::RegisterLumoUserInfo),
     Probe(&CQuarnQbncTraderApi::RegisterLumoUserInfo)},
    {7, "RegisterSpi", -1, SlotOf(&CQuarnQbncTraderApi::RegisterSpi), -1, nullptr},
    {8, "SubscribePrivateTopic", 14, SlotOf(&CQuarnQbncTraderApi::SubscribePrivateTopic), SlotOf(&CQuarnQbncUserApi::SubscribePrivateTopic),
     Probe(&CQuarnQbncTraderApi::SubscribePrivateTopic)},
    {9, "SubscribePublicTopic", 15, SlotOf(&CQuarnQbncTraderApi::SubscribePublicTopic), SlotOf(&CQuarnQbncUserApi::SubscribePublicTopic),
     Probe(&CQuarnQbncTraderApi::SubscribePublicTopic)},
    {10, "ReqAuthenticate", 16, SlotOf(&CQuarnQbncTraderApi::ReqAuthenticate), SlotOf(&CQuarnQbncUserApi::ReqAuthenticate),
     Probe(&CQuarnQbncTraderApi::ReqAuthenticate)},
    {11, "ReqUserLogin", 17, SlotOf(&CQuarnQbncTraderApi::ReqUserLogin), SlotOf(&CQuarnQbncUserApi::ReqUserLogin),
     Probe(&CQuarnQbncTraderApi::ReqUserLogin)},
    {12, "ReqUserLogout", 21, SlotOf(&CQuarnQbncTraderApi::ReqUserLogout), SlotOf(&CQuarnQbncUserApi::ReqUserLogout),
     Probe(&CQuarnQbncTraderApi::ReqUserLogout)},
    {13, "ReqUserPasswordUpdate", 24, SlotOf(&CQuarnQbncTraderApi::ReqUserPasswordUpdate), SlotOf(&CQuarnQbncUserApi::ReqUserPasswordUpdate),
     Probe(&CQuarnQbncTraderApi::ReqUserPasswordUpdate)},
    {14, "ReqTradingAccountPasswordUpdate", 26, SlotOf(&CQuarnQbncTraderApi::ReqTradingAccountPasswordUpdate), SlotOf(&CQuarnQbncUserApi::ReqTradingAccountPasswordUpdate),
     Probe(&CQuarnQbncTraderApi::ReqTradingAccountPasswordUpdate)},
    {15, "ReqOrderInsert", 27, SlotOf(&CQuarnQbncTraderApi::ReqOrderInsert), SlotOf(&CQuarnQbncUserApi::ReqOrderInsert),
     Probe(&CQuarnQbncTraderApi::ReqOrderInsert)},
    {16, "ReqOrderAction", 30, SlotOf(&CQuarnQbncTraderApi::ReqOrderAction), SlotOf(&CQuarnQbncUserApi::ReqOrderAction),
     Probe(&CQuarnQbncTraderApi::ReqOrderAction)},
    {17, "ReqQueryMaxOrderVolume", 31, SlotOf(&CQuarnQbncTraderApi::ReqQueryMaxOrderVolume), SlotOf(&CQuarnQbncUserApi::ReqQueryMaxOrderVolume),
     Probe(&CQuarnQbncTraderApi::ReqQueryMaxOrderVolume)},
    {18, "ReqInvestorSettlementInfoConfirm", 32, SlotOf(&CQuarnQbncTraderApi::ReqInvestorSettlementInfoConfirm), SlotOf(&CQuarnQbncUserApi::ReqInvestorSettlementInfoConfirm),
     Probe(&CQuarnQbncTraderApi::ReqInvestorSettlementInfoConfirm)},
    {19, "ReqQryOrder", 168, SlotOf(&CQuarnQbncTraderApi::ReqQryOrder), SlotOf(&CQuarnQbncUserApi::ReqQryOrder),
     Probe(&CQuarnQbncTraderApi::ReqQryOrder)},
    {20, "ReqQryTrade", 169, SlotOf(&CQuarnQbncTraderApi::ReqQryTrade), SlotOf(&CQuarnQbncUserApi::ReqQryTrade),
     Probe(&CQuarnQbncTraderApi::ReqQryTrade)},
    {21, "ReqQryInvestorPosition", 170, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorPosition), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorPosition),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorPosition)},
    {22, "ReqQryTradingAccount", 171, SlotOf(&CQuarnQbncTraderApi::ReqQryTradingAccount), SlotOf(&CQuarnQbncUserApi::ReqQryTradingAccount),
     Probe(&CQuarnQbncTraderApi::ReqQryTradingAccount)},
    {23, "ReqQryInvestor", 172, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestor), SlotOf(&CQuarnQbncUserApi::ReqQryInvestor),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestor)},
    {24, "ReqQryTradingCode", 173, SlotOf(&CQuarnQbncTraderApi::ReqQryTradingCode), SlotOf(&CQuarnQbncUserApi::ReqQryTradingCode),
     Probe(&CQuarnQbncTraderApi::ReqQryTradingCode)},
    {25, "ReqQryInstrumentMarginRate", 175, SlotOf(&CQuarnQbncTraderApi::ReqQryInstrumentMarginRate), SlotOf(&CQuarnQbncUserApi::ReqQryInstrumentMarginRate),
     Probe(&CQuarnQbncTraderApi::ReqQryInstrumentMarginRate)},
    {26, "ReqQryInstrumentCommissionRate", 176, SlotOf(&CQuarnQbncTraderApi::ReqQryInstrumentCommissionRate), SlotOf(&CQuarnQbncUserApi::ReqQryInstrumentCommissionRate),
     Probe(&CQuarnQbncTraderApi::ReqQryInstrumentCommissionRate)},
    {27, "ReqQryExchange", 187, SlotOf(&CQuarnQbncTraderApi::ReqQryExchange), SlotOf(&CQuarnQbncUserApi::ReqQryExchange),
     Probe(&CQuarnQbncTraderApi::ReqQryExchange)},
    {28, "ReqQryProduct", 188, SlotOf(&CQuarnQbncTraderApi::ReqQryProduct), SlotOf(&CQuarnQbncUserApi::ReqQryProduct),
     Probe(&CQuarnQbncTraderApi::ReqQryProduct)},
    {29, "ReqQryInstrument", 189, SlotOf(&CQuarnQbncTraderApi::ReqQryInstrument), SlotOf(&CQuarnQbncUserApi::ReqQryInstrument),
     Probe(&CQuarnQbncTraderApi::ReqQryInstrument)},
    {30, "ReqQryDepthMarketData", 190, SlotOf(&CQuarnQbncTraderApi::ReqQryDepthMarketData), SlotOf(&CQuarnQbncUserApi::ReqQryDepthMarketData),
     Probe(&CQuarnQbncTraderApi::ReqQryDepthMarketData)},
    {31, "ReqQryInvestorSettlementInfo", 196, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorSettlementInfo), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorSettlementInfo),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorSettlementInfo)},
    {32, "ReqQryInvestorPositionDetail", 199, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorPositionDetail), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorPositionDetail),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorPositionDetail)},
    {33, "ReqQryNotice", 201, SlotOf(&CQuarnQbncTraderApi::ReqQryNotice), SlotOf(&CQuarnQbncUserApi::ReqQryNotice),
     Probe(&CQuarnQbncTraderApi::ReqQryNotice)},
    {34, "ReqQryInvestorSettlementInfoConfirm", 202, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorSettlementInfoConfirm), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorSettlementInfoConfirm),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorSettlementInfoConfirm)},
    {35, "ReqQryInvestorPositionCombineDetail", 206, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorPositionCombineDetail), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorPositionCombineDetail),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorPositionCombineDetail)},
    {36, "ReqQryInvestorProductGroupMargin", 214, SlotOf(&CQuarnQbncTraderApi::ReqQryInvestorProductGroupMargin), SlotOf(&CQuarnQbncUserApi::ReqQryInvestorProductGroupMargin),
     Probe(&CQuarnQbncTraderApi::ReqQryInvestorProductGroupMargin)},
    {37, "ReqQryExchangeMarginRate", 215, SlotOf(&CQuarnQbncTraderApi::ReqQryExchangeMarginRate), SlotOf(&CQuarnQbncUserApi::ReqQryExchangeMarginRate),
     Probe(&CQuarnQbncTraderApi::ReqQryExchangeMarginRate)},
    {38, "ReqQryExchangeRate", 216, SlotOf(&CQuarnQbncTraderApi::ReqQryExchangeRate), SlotOf(&CQuarnQbncUserApi::ReqQryExchangeRate),
     Probe(&CQuarnQbncTraderApi::ReqQryExchangeRate)},
    {39, "ReqQryBaseCurrencyAccount", 240, SlotOf(&CQuarnQbncTraderApi::ReqQryBaseCurrencyAccount), SlotOf(&CQuarnQbncUserApi::ReqQryBaseCurrencyAccount),
     Probe(&CQuarnQbncTraderApi::ReqQryBaseCurrencyAccount)},
    {40, "ReqQryTradingNotice", 244, SlotOf(&CQuarnQbncTraderApi::ReqQryTradingNotice), SlotOf(&CQuarnQbncUserApi::ReqQryTradingNotice),
     Probe(&CQuarnQbncTraderApi::ReqQryTradingNotice)},
    {41, "ReqQryBrokerTradingParams", 245, SlotOf(&CQuarnQbncTraderApi::ReqQryBrokerTradingParams), SlotOf(&CQuarnQbncUserApi::ReqQryBrokerTradingParams),
     Probe(&CQuarnQbncTraderApi::ReqQryBrokerTradingParams)},
};

// Like TOperation but without a probe. Callbacks are only checked for their slots here, not for
// forwarding.
struct TCallback {
  long index;
  const char* name;
  long userIndex;
  long slot;
  long userSlot;
};

// The trader callbacks in their order, each with the index of the user
// callback on which the facade receives its event.
const TCallback kCallbacks[] = {
    {0, "OnFrontConnected", 0, SlotOf(&CQuarnQbncTraderSpi::OnFrontConnected), SlotOf(&CQuarnQbncUserSpi::OnFrontConnected)},
    {1, "OnFrontDisconnected", 1, SlotOf(&CQuarnQbncTraderSpi::OnFrontDisconnected), SlotOf(&CQuarnQbncUserSpi::OnFrontDisconnected)},
    {2, "OnHeartBeatWarning", 2, SlotOf(&CQuarnQbncTraderSpi::OnHeartBeatWarning), SlotOf(&CQuarnQbncUserSpi::OnHeartBeatWarning)},
    {3, "OnRspAuthenticate", 3, SlotOf(&CQuarnQbncTraderSpi::OnRspAuthenticate), SlotOf(&CQuarnQbncUserSpi::OnRspAuthenticate)},
    {4, "OnRspUserLogin", 4, SlotOf(&CQuarnQbncTraderSpi::OnRspUserLogin), SlotOf(&CQuarnQbncUserSpi::OnRspUserLogin)},
    {5, "OnRspUserLogout", 5, SlotOf(&CQuarnQbncTraderSpi::OnRspUserLogout), SlotOf(&CQuarnQbncUserSpi::OnRspUserLogout)},
    {6, "OnRspUserPasswordUpdate", 8, SlotOf(&CQuarnQbncTraderSpi::OnRspUserPasswordUpdate), SlotOf(&CQuarnQbncUserSpi::OnRspUserPasswordUpdate)},
    {7, "OnRspTradingAccountPasswordUpdate", 10, SlotOf(&CQuarnQbncTraderSpi::OnRspTradingAccountPasswordUpdate), SlotOf(&CQuarnQbncUserSpi::OnRspTradingAccountPasswordUpdate)},
    {8, "OnRspOrderInsert", 11, SlotOf(&CQuarnQbncTraderSpi::OnRspOrderInsert), SlotOf(&CQuarnQbncUserSpi::OnRspOrderInsert)},
    {9, "OnRspOrderAction", 14, SlotOf(&CQuarnQbncTraderSpi::OnRspOrderAction), SlotOf(&CQuarnQbncUserSpi::OnRspOrderAction)},
    {10, "OnRspQueryMaxOrderVolume", 15, SlotOf(&CQuarnQbncTraderSpi::OnRspQueryMaxOrderVolume), SlotOf(&CQuarnQbncUserSpi::OnRspQueryMaxOrderVolume)},
    {11, "OnRspInvestorSettlementInfoConfirm", 16, SlotOf(&CQuarnQbncTraderSpi::OnRspInvestorSettlementInfoConfirm), SlotOf(&CQuarnQbncUserSpi::OnRspInvestorSettlementInfoConfirm)},
    {12, "OnRspQryOrder", 152, SlotOf(&CQuarnQbncTraderSpi::OnRspQryOrder), SlotOf(&CQuarnQbncUserSpi::OnRspQryOrder)},
    {13, "OnRspQryTrade", 153, SlotOf(&CQuarnQbncTraderSpi::OnRspQryTrade), SlotOf(&CQuarnQbncUserSpi::OnRspQryTrade)},
    {14, "OnRspQryInvestorPosition", 154, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorPosition), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorPosition)},
    {15, "OnRspQryTradingAccount", 155, SlotOf(&CQuarnQbncTraderSpi::OnRspQryTradingAccount), SlotOf(&CQuarnQbncUserSpi::OnRspQryTradingAccount)},
    {16, "OnRspQryInvestor", 156, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestor), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestor)},
    {17, "OnRspQryTradingCode", 157, SlotOf(&CQuarnQbncTraderSpi::OnRspQryTradingCode), SlotOf(&CQuarnQbncUserSpi::OnRspQryTradingCode)},
    {18, "OnRspQryInstrumentMarginRate", 159, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInstrumentMarginRate), SlotOf(&CQuarnQbncUserSpi::OnRspQryInstrumentMarginRate)},
    {19, "OnRspQryInstrumentCommissionRate", 160, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInstrumentCommissionRate), SlotOf(&CQuarnQbncUserSpi::OnRspQryInstrumentCommissionRate)},
    {20, "OnRspQryExchange", 171, SlotOf(&CQuarnQbncTraderSpi::OnRspQryExchange), SlotOf(&CQuarnQbncUserSpi::OnRspQryExchange)},
    {21, "OnRspQryProduct", 172, SlotOf(&CQuarnQbncTraderSpi::OnRspQryProduct), SlotOf(&CQuarnQbncUserSpi::OnRspQryProduct)},
    {22, "OnRspQryInstrument", 173, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInstrument), SlotOf(&CQuarnQbncUserSpi::OnRspQryInstrument)},
    {23, "OnRspQryDepthMarketData", 174, SlotOf(&CQuarnQbncTraderSpi::OnRspQryDepthMarketData), SlotOf(&CQuarnQbncUserSpi::OnRspQryDepthMarketData)},
    {24, "OnRspQryInvestorSettlementInfo", 180, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorSettlementInfo), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorSettlementInfo)},
    {25, "OnRspQryInvestorPositionDetail", 183, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorPositionDetail), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorPositionDetail)},
    {26, "OnRspQryNotice", 185, SlotOf(&CQuarnQbncTraderSpi::OnRspQryNotice), SlotOf(&CQuarnQbncUserSpi::OnRspQryNotice)},
    {27, "OnRspQryInvestorSettlementInfoConfirm", 186, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorSettlementInfoConfirm), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorSettlementInfoConfirm)},
    {28, "OnRspQryInvestorPositionCombineDetail", 190, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorPositionCombineDetail), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorPositionCombineDetail)},
    {29, "OnRspQryInvestorProductGroupMargin", 198, SlotOf(&CQuarnQbncTraderSpi::OnRspQryInvestorProductGroupMargin), SlotOf(&CQuarnQbncUserSpi::OnRspQryInvestorProductGroupMargin)},
    {30, "OnRspQryExchangeMarginRate", 199, SlotOf(&CQuarnQbncTraderSpi::OnRspQryExchangeMarginRate), SlotOf(&CQuarnQbncUserSpi::OnRspQryExchangeMarginRate)},
    {31, "OnRspQryExchangeRate", 200, SlotOf(&CQuarnQbncTraderSpi::OnRspQryExchangeRate), SlotOf(&CQuarnQbncUserSpi::OnRspQryExchangeRate)},
    {32, "OnRspQryBaseCurrencyAccount", 224, SlotOf(&CQuarnQbncTraderSpi::OnRspQryBaseCurrencyAccount), SlotOf(&CQuarnQbncUserSpi::OnRspQryBaseCurrencyAccount)},
    {33, "OnRspError", 226, SlotOf(&CQuarnQbncTraderSpi::OnRspError), SlotOf(&CQuarnQbncUserSpi::OnRspError)},
    {34, "OnRtnOrder", 233, SlotOf(&CQuarnQbncTraderSpi::OnRtnOrder), SlotOf(&CQuarnQbncUserSpi::OnRtnOrder)},
    {35, "OnRtnTrade", 234, SlotOf(&CQuarnQbncTraderSpi::OnRtnTrade), SlotOf(&CQuarnQbncUserSpi::OnRtnTrade)},
    {36, "OnErrRtnOrderInsert", 235, SlotOf(&CQuarnQbncTraderSpi::OnErrRtnOrderInsert), SlotOf(&CQuarnQbncUserSpi::OnErrRtnOrderInsert)},
    {37, "OnErrRtnOrderAction", 236, SlotOf(&CQuarnQbncTraderSpi::OnErrRtnOrderAction), SlotOf(&CQuarnQbncUserSpi::OnErrRtnOrderAction)},
    {38, "OnRtnInstrumentStatus", 238, SlotOf(&CQuarnQbncTraderSpi::OnRtnInstrumentStatus), SlotOf(&CQuarnQbncUserSpi::OnRtnInstrumentStatus)},
    {39, "OnRtnTradingNotice", 243, SlotOf(&CQuarnQbncTraderSpi::OnRtnTradingNotice), SlotOf(&CQuarnQbncUserSpi::OnRtnTradingNotice)},
    {40, "OnRtnErrorConditionalOrder", 244, SlotOf(&CQuarnQbncTraderSpi::OnRtnErrorConditionalOrder), SlotOf(&CQuarnQbncUserSpi::OnRtnErrorConditionalOrder)},
    {41, "OnRspQryTradingNotice", 260, SlotOf(&CQuarnQbncTraderSpi::OnRspQryTradingNotice), SlotOf(&CQuarnQbncUserSpi::OnRspQryTradingNotice)},
    {42, "OnRspQryBrokerTradingParams", 261, SlotOf(&CQuarnQbncTraderSpi::OnRspQryBrokerTradingParams), SlotOf(&CQuarnQbncUserSpi::OnRspQryBrokerTradingParams)},
};

TEST(TraderApiAbi, EveryOperationSitsInItsSlotAndNamesItsUserOperation) {
  // The row count is fixed, so adding an operation to the interface without a row here fails.
  ASSERT_EQ(sizeof(kOperations) / sizeof(kOperations[0]), 42u);
  for (const TOperation& op : kOperations) {
    // A reordered, inserted or removed virtual in the trader interface moves slots and fails here
    // by name.
    EXPECT_EQ(op.slot, op.index) << op.name;
    // This checks that the user operation each row names really sits at that slot of the user
    // interface.
    EXPECT_EQ(op.userSlot, op.userIndex) << op.name;
  }
}

TEST(TraderApiAbi, EveryCallbackSitsInItsSlotAndNamesItsUserCallback) {
  // 43 rows, matching the callback count checked against the callback list further down.
  ASSERT_EQ(sizeof(kCallbacks) / sizeof(kCallbacks[0]), 43u);
  for (const TCallback& callback : kCallbacks) {
    EXPECT_EQ(callback.slot, callback.index) << callback.name;
    EXPECT_EQ(callback.userSlot, callback.userIndex) << callback.name;
  }
}

// Neither interface holds data or a virtual destructor, and the lists hold
// exactly the rows of the interfaces.
TEST(TraderApiAbi, TheInterfacesHoldOnlyTheirTablePointers) {
  // A size of one pointer means the interface holds only its vtable pointer and no data members.
  EXPECT_EQ(sizeof(CQuarnQbncTraderApi), sizeof(void*));
  EXPECT_EQ(sizeof(CQuarnQbncTraderSpi), sizeof(void*));
  // Under the Itanium ABI a virtual destructor takes two vtable entries, which would shift every
  // later slot.
  EXPECT_FALSE(std::has_virtual_destructor<CQuarnQbncTraderApi>::value);
  EXPECT_FALSE(std::has_virtual_destructor<CQuarnQbncTraderSpi>::value);
  EXPECT_TRUE(std::is_abstract<CQuarnQbncTraderApi>::value);
  // The callback interface can be instantiated, so every callback has a default body. The
  // forwarding test builds one directly.
  EXPECT_FALSE(std::is_abstract<CQuarnQbncTraderSpi>::value);
  int operations = 0, callbacks = 0;
// Each entry of the trader operation list adds one, whatever its kind, so the count covers all
// three kinds of entry.
#define QBNC_TRADER_OP(name) operations++;
#define QBNC_TRADER_RELEASE(name) operations++;
#define QBNC_TRADER_REGISTER_SPI(name) operations++;
#include "userapi/QbncTraderApi.def"
#undef QBNC_TRADER_OP
#undef QBNC_TRADER_RELEASE
#undef QBNC_TRADER_REGISTER_SPI
#define QBNC_TRADER_SPI(name) callbacks++;
#include "userapi/QbncTraderCallbacks.def"
#undef QBNC_TRADER_SPI
  // Counting the list entries ties the hand-written tables to the lists, so neither can grow
  // alone.
  EXPECT_EQ(operations, 42);
  EXPECT_EQ(callbacks, 43);
}

// A facade that says when it is freed.
class CWatchedFacade : public CQbncTraderApiImpl {
 public:
  // freed must outlive the facade, because the destructor writes through it.
  CWatchedFacade(CQuarnQbncUserApi* userApi, bool* freed) : CQbncTraderApiImpl(userApi), m_pFreed(freed) {}
  // override compiles only if the facade's destructor is virtual. That lets the test observe
  // deletion from within Release.
  ~CWatchedFacade() override { *m_pFreed = true; }

 private:
  bool* m_pFreed;
};

// The facade is allocated with new and never deleted by the test, because Release is expected to
// free it.
TEST(TraderApiAbi, EveryOperationForwardsItsArgumentsAndResultUnchanged) {
  CRecordingUserApi user;
  bool freed = false;
  CQbncTraderApiImpl* facade = new CWatchedFacade(&user, &freed);
  CQuarnQbncTraderApi* api = facade;
  // The facade is the user object's callback object from the start.
  ASSERT_EQ(user.calls.size(), 1u);
  EXPECT_EQ(user.calls[0].slot, 7);
  EXPECT_EQ(user.calls[0].arguments,
            std::vector<std::uintptr_t>{Word(static_cast<CQuarnQbncUserSpi*>(facade))});

  for (const TOperation& op : kOperations) {
    if (!op.probe) continue;
    SCOPED_TRACE(op.name);
    // Clearing first leaves exactly the calls this probe caused.
    user.calls.clear();
    TCall made = op.probe(api);
    ASSERT_EQ(user.calls.size(), 1u);
    const TCall& got = user.calls[0];
    // The recorded slot is the recorder's declaration number, which the earlier test ties to the
    // real user slot through userIndex.
    EXPECT_EQ(got.slot, op.userIndex);
    EXPECT_EQ(got.arguments, made.arguments);
    // For int operations this compares 1000 plus the user slot. For GetTradingDay it compares the
    // kTexts address, which shows the facade returns the user result itself.
    EXPECT_EQ(made.result, got.result);
  }

  // The trader callback object stays with the facade.
  CQuarnQbncTraderSpi spi;
  // The trader callback object is kept by the facade and not passed on, so no user call may
  // follow.
  user.calls.clear();
  api->RegisterSpi(&spi);
  EXPECT_TRUE(user.calls.empty());

  // Release from the application's thread: the user object is released and
  // the facade freed before it returns.
  api->Release();
  ASSERT_EQ(user.calls.size(), 1u);
  // Slot 0 is the user object's Release, and it is the only user call made.
  EXPECT_EQ(user.calls[0].slot, 0);
  // The flag set by the destructor shows the facade was deleted before Release returned.
  EXPECT_TRUE(freed);
}

}  // namespace
