/*
 * Base connector that keeps the last error text. The two extra Connect overloads give null, and
 * SetErrorText and ClearErrorText decide what GetErrorText returns.
 */
#include "network/ClientBase.h"

CClientBase::CClientBase() : m_bHasError(false) {}

CClientBase::~CClientBase() {}

CChannel* CClientBase::Connect(CServiceName*, int) { return nullptr; }

CChannel* CClientBase::Connect(CServiceName*, CServiceName*) { return nullptr; }

void CClientBase::SetErrorText(const char* text) {
  m_errorText = text == nullptr ? "" : text;
  m_bHasError = true;
}

void CClientBase::ClearErrorText() {
  m_errorText.clear();
  m_bHasError = false;
}
