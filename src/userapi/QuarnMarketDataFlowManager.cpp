/*
 * Keeps one counting flow per topic in a hash map that owns them: RegisterTopic opens a file named
 * after the id and stores it, and GetFlow finds it again or gives NULL.
 */
#include "userapi/QuarnMarketDataFlowManager.h"

#include <cstdio>

#include "userapi/QuarnUserFlow.h"

CQuarnMarketDataFlowManager::CQuarnMarketDataFlowManager(const char* prefix)
    : m_strFlowPath(prefix != NULL ? prefix : "") {}

CQuarnMarketDataFlowManager::~CQuarnMarketDataFlowManager() {
  typedef CHashMap<unsigned int, CFlow*, HashInt>::TNode TNode;
  // The map holds raw pointers, so each flow is deleted before the nodes are cleared.
  for (TNode* node = m_mapFlow.Begin(); node != NULL; node = m_mapFlow.Next(node)) delete node->value;
  m_mapFlow.Clear();
}

bool CQuarnMarketDataFlowManager::RegisterTopic(unsigned int topicId) {
  if (GetFlow(topicId) != NULL) return false;
  // Eight hex digits plus the terminator: topic 0x1A becomes "0000001a".
  char name[9];
  snprintf(name, sizeof name, "%08x", topicId);
  CQuarnUserFlow* flow = new CQuarnUserFlow();
  flow->OpenFile(name, m_strFlowPath.c_str(), true);
  m_mapFlow.Insert(topicId, flow);
  return true;
}

CFlow* CQuarnMarketDataFlowManager::GetFlow(unsigned int topicId) {
  CHashMap<unsigned int, CFlow*, HashInt>::TNode* node = m_mapFlow.Find(topicId);
  return node != NULL ? node->value : NULL;
}
