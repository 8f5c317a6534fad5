// Counting flows of market-data topics, one per 32-bit topic id, each in a
// file named after the id ("%08x") under one path prefix.
#ifndef QBNC_USERAPI_QUARNMARKETDATAFLOWMANAGER_H
#define QBNC_USERAPI_QUARNMARKETDATAFLOWMANAGER_H

#include <string>

#include "datastruct/Flow.h"
#include "datastruct/HashMap.h"

class CQuarnMarketDataFlowManager {
 public:
  explicit CQuarnMarketDataFlowManager(const char* prefix);
  // Deletes every registered flow, which closes its file.
  ~CQuarnMarketDataFlowManager();
  CQuarnMarketDataFlowManager(const CQuarnMarketDataFlowManager&) = delete;
  CQuarnMarketDataFlowManager& operator=(const CQuarnMarketDataFlowManager&) = delete;

  // Opens the topic's counting flow, loading its stored phase and count;
  // false, opening nothing, when the topic already has one.
  bool RegisterTopic(unsigned int topicId);
  // The topic's flow, or NULL.
  CFlow* GetFlow(unsigned int topicId);

 private:
  CHashMap<unsigned int, CFlow*, HashInt> m_mapFlow;  // owns the flows
  std::string m_strFlowPath;
};

#endif
