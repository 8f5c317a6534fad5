/*
 * Maps error ids to texts the callers own and keeps the last reported error as an id and text
 * pair. Registering a duplicate id is fatal. reportError copies an id's entry into the last-error
 * pair, and getLastError hands that pair out and then resets it to id 0 with the unprefixed text.
 */
#include "datastruct/CErrorEngine.h"

#include <cstdio>

#include "utility/Error.h"

namespace {

// GBK, the word for correct; with and without the library's prefix.
char g_initialText[] = "ZVK:\xD5\xFD\xC8\xB7";
char g_clearedText[] = "\xD5\xFD\xC8\xB7";

}  // namespace

CErrorEngine::CErrorEngine() : m_lastErrorId(0), m_lastErrorText(g_initialText) {}

CErrorEngine::~CErrorEngine() { m_errors.clear(); }

void CErrorEngine::registerErrorType(int id, char* text) {
  // emplace leaves an existing entry alone and reports false, which marks the duplicate.
  if (!m_errors.emplace(id, text).second) {
    char message[64];
    snprintf(message, sizeof(message), "duplicate errorID definition:%d", id);
    FatalDesignError(message, 28, "datastruct/CErrorEngine");
  }
}

void CErrorEngine::registerErrorType(TErrorType* table) {
  // The sentinel row itself is never registered, so id 0 cannot come from a table.
  for (TErrorType* row = table; row->id != 0; row++) registerErrorType(row->id, row->text);
}

void CErrorEngine::reportError(int id) {
  auto found = m_errors.find(id);
  if (found == m_errors.end()) {
    char message[64];
    snprintf(message, sizeof(message), "undefined error id %d", id);
    FatalDesignError(message, 54, "datastruct/CErrorEngine");
  }
  m_lastErrorId = id;
  m_lastErrorText = found->second;
}

char* CErrorEngine::getErrorMsg(int id) {
  auto found = m_errors.find(id);
  return found != m_errors.end() ? found->second : nullptr;
}

void CErrorEngine::getLastErrorWithoutClear(int* id, char** text) {
  if (id != nullptr) *id = m_lastErrorId;
  if (text != nullptr) *text = m_lastErrorText;
}

void CErrorEngine::getLastError(int* id, char** text) {
  getLastErrorWithoutClear(id, text);
  m_lastErrorId = 0;
  m_lastErrorText = g_clearedText;
}
