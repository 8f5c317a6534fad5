// For tests that drop a session just after its connect and expect the next
// one at once: no pacing between the API object's connection passes.
#ifndef QBNC_TESTS_SUPPORT_RECONNECTATONCE_H
#define QBNC_TESTS_SUPPORT_RECONNECTATONCE_H

#include "QuarnQbncUserApi.h"
#include "userapi/QuarnQbncUserApiImplBase.h"

inline ZVKGlobal::CQuarnQbncUserApi* ReconnectAtOnce(ZVKGlobal::CQuarnQbncUserApi* api) {
  static_cast<ZVKGlobal::CQuarnQbncUserApiImplBase*>(api)->SetPassInterval(0);
  return api;
}

#endif
