#include "userapi/QuarnQbncUserApiImpl.h"

#include <csignal>
#include <cstdio>

#include "utility/version.h"

namespace ZVKGlobal {

void sig_api_handler(int) {}

// Sets an empty SIGUSR1 handler, then builds the object on a new reactor.
CQuarnQbncUserApi* CQuarnQbncUserApi::CreateQbncUserApi(const char* flowPath, bool useUdp, bool useMulticast) {
  // A failed install is only printed; creation goes on.
  if (signal(SIGUSR1, sig_api_handler) == SIG_ERR) {
    printf("SIG_ERR\n");
    fflush(stdout);
  }
  // Owned by the new object from here: Teardown deletes it after the object.
  CSelectReactor* reactor = new CSelectReactor;
  return new CQuarnQbncUserApiImpl(flowPath, reactor, useUdp, useMulticast);
}

const char* CQuarnQbncUserApi::GetApiVersion() { return version; }

CQuarnQbncUserApiImpl::CQuarnQbncUserApiImpl(const char* flowPath, CSelectReactor* reactor, bool useUdp,
                                             bool useMulticast)
    : CQuarnQbncUserApiImplBase(flowPath, reactor, useUdp, useMulticast) {
  memset(&m_DepthRecord, 0, sizeof(m_DepthRecord));
}

CQuarnQbncUserApiImpl::~CQuarnQbncUserApiImpl() {}

}  // namespace ZVKGlobal
