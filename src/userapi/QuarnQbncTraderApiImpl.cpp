#include "userapi/QuarnQbncTraderApiImpl.h"

#include <thread>

#include "utility/version.h"

namespace ZVKGlobal {

namespace {
// The facade whose callback the calling thread is inside, if any.
thread_local const CQbncTraderApiImpl* t_pInCallback = nullptr;
}  // namespace

CQuarnQbncTraderApi* CQuarnQbncTraderApi::CreateQbncTraderApi(const char* flowPath) {
  // No UDP or multicast market data: the trader interface has no use for it.
  return new CQbncTraderApiImpl(CQuarnQbncUserApi::CreateQbncUserApi(flowPath, false, false));
}

const char* CQuarnQbncTraderApi::GetApiVersion() { return version; }

CQbncTraderApiImpl::CQbncTraderApiImpl(CQuarnQbncUserApi* userApi) : m_pUserApi(userApi), m_pTraderSpi(nullptr) {
  m_pUserApi->RegisterSpi(this);
}

CQbncTraderApiImpl::~CQbncTraderApiImpl() {}

void CQbncTraderApiImpl::RegisterSpi(CQuarnQbncTraderSpi* spi) { m_pTraderSpi.store(spi, std::memory_order_release); }

void CQbncTraderApiImpl::Release() {
  // From here on nothing reaches the application's callback object, even
  // the rest of a package the API thread is still dispatching.
  m_pTraderSpi.store(nullptr, std::memory_order_release);
  if (t_pInCallback == this) {
    // The API thread is inside this facade and returns into it. The user
    // object's teardown waits for that thread to end; the facade may only
    // go after it.
    std::thread([this] { ReleaseNow(); }).detach();
    return;
  }
  ReleaseNow();
}

void CQbncTraderApiImpl::ReleaseNow() {
  m_pUserApi->Release();
  m_pUserApi = nullptr;
  delete this;
}

CQbncTraderApiImpl::TScope::TScope(CQbncTraderApiImpl* facade)
    : m_pOuter(t_pInCallback), m_pSpi(facade->m_pTraderSpi.load(std::memory_order_acquire)) {
  t_pInCallback = facade;
}

CQbncTraderApiImpl::TScope::~TScope() { t_pInCallback = m_pOuter; }

}  // namespace ZVKGlobal
