// The trader API object: a facade over one user API object, which it owns
// and whose callback object it is for good. Trader operations forward to
// the user operations of the same names; the user callbacks of the trader
// list are passed on to the application's trader callback object, every
// other one falls on the empty defaults and is dropped.
#ifndef QBNC_USERAPI_QUARNQBNCTRADERAPIIMPL_H
#define QBNC_USERAPI_QUARNQBNCTRADERAPIIMPL_H

#include <atomic>

#include "QuarnQbncTraderApi.h"

namespace ZVKGlobal {

// Each forwarding operation and each passed-on callback is one link of a
// chain of classes. A link overrides one virtual operation with the
// parameters the user interface declares for it, so the trader lists name
// every operation and callback once and nothing restates a signature.
// TFacade is the class at the end of both chains.
namespace trader {

template <class TFacade>
class COperationRoot : public CQuarnQbncTraderApi {
 protected:
  CQuarnQbncUserApi* UserApi() { return static_cast<TFacade*>(this)->GetUserApi(); }
};

template <class TFacade>
class CCallbackRoot : public CQuarnQbncUserSpi {
 public:
  typedef TFacade TFacadeClass;

 protected:
  TFacade* Facade() { return static_cast<TFacade*>(this); }
};

#define QBNC_TRADER_OP(name)                                                            \
  template <class TNext, class TMember = decltype(&CQuarnQbncUserApi::name)>            \
  class C##name##Operation;                                                             \
  template <class TNext, class TResult, class... TArgs>                                 \
  class C##name##Operation<TNext, TResult (CQuarnQbncUserApi::*)(TArgs...)> : public TNext { \
   public:                                                                              \
    TResult name(TArgs... args) override { return this->UserApi()->name(args...); }     \
  };
#define QBNC_TRADER_RELEASE(name)
#define QBNC_TRADER_REGISTER_SPI(name)
#include "userapi/QbncTraderApi.def"
#undef QBNC_TRADER_OP

// A callback reads the trader callback object once, inside a scope that
// tells Release it runs on the API thread.
#define QBNC_TRADER_SPI(name)                                                      \
  template <class TNext, class TMember = decltype(&CQuarnQbncUserSpi::name)>       \
  class C##name##Callback;                                                         \
  template <class TNext, class... TArgs>                                           \
  class C##name##Callback<TNext, void (CQuarnQbncUserSpi::*)(TArgs...)> : public TNext { \
   public:                                                                         \
    void name(TArgs... args) override {                                            \
      typename TNext::TFacadeClass::TScope scope(this->Facade());                            \
      if (CQuarnQbncTraderSpi* spi = scope.TraderSpi()) spi->name(args...);        \
    }                                                                              \
  };
#include "userapi/QbncTraderCallbacks.def"
#undef QBNC_TRADER_SPI

// The chains, first row outermost.
#define QBNC_TRADER_OP(name) C##name##Operation<
template <class TFacade>
using TOperations =
#include "userapi/QbncTraderApi.def"
    COperationRoot<TFacade>
#undef QBNC_TRADER_OP
#define QBNC_TRADER_OP(name) >
#include "userapi/QbncTraderApi.def"
    ;
#undef QBNC_TRADER_OP
#undef QBNC_TRADER_RELEASE
#undef QBNC_TRADER_REGISTER_SPI

#define QBNC_TRADER_SPI(name) C##name##Callback<
template <class TFacade>
using TCallbacks =
#include "userapi/QbncTraderCallbacks.def"
    CCallbackRoot<TFacade>
#undef QBNC_TRADER_SPI
#define QBNC_TRADER_SPI(name) >
#include "userapi/QbncTraderCallbacks.def"
    ;
#undef QBNC_TRADER_SPI

}  // namespace trader

class CQbncTraderApiImpl : public trader::TOperations<CQbncTraderApiImpl>,
                           public trader::TCallbacks<CQbncTraderApiImpl> {
 public:
  // Takes userApi over and becomes its callback object.
  explicit CQbncTraderApiImpl(CQuarnQbncUserApi* userApi);

  // Releases the user API object, then frees the facade. Called inside a
  // callback, both happen on a thread of their own once the API thread
  // has left the facade; from the call on, no trader callback starts.
  void Release() override;
  void RegisterSpi(CQuarnQbncTraderSpi* spi) override;

  CQuarnQbncUserApi* GetUserApi() const { return m_pUserApi; }

  // Marks the calling thread as inside a callback of the facade for its
  // lifetime, and reads the trader callback object once.
  class TScope {
   public:
    explicit TScope(CQbncTraderApiImpl* facade);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;
    CQuarnQbncTraderSpi* TraderSpi() const { return m_pSpi; }

   private:
    const CQbncTraderApiImpl* m_pOuter;
    CQuarnQbncTraderSpi* m_pSpi;
  };

 protected:
  // Only Release ends the facade.
  virtual ~CQbncTraderApiImpl();

 private:
  CQbncTraderApiImpl(const CQbncTraderApiImpl&) = delete;
  CQbncTraderApiImpl& operator=(const CQbncTraderApiImpl&) = delete;
  void ReleaseNow();

  CQuarnQbncUserApi* m_pUserApi;
  // Set by the application's threads, read on the API thread.
  std::atomic<CQuarnQbncTraderSpi*> m_pTraderSpi;
};

}  // namespace ZVKGlobal

#endif
