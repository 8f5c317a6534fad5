#include "support/UserBook.h"

#include <algorithm>
#include <cstring>

#include "support/FrontRecords.h"

namespace {

template <size_t N>
std::string Trimmed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

CUserBook::CUserBook() : m_nNoticeSize(4 + static_cast<size_t>(CQBNOrderField::m_Describe.StreamSize)) {}

uint32_t CUserBook::Published() const { return static_cast<uint32_t>(m_topic.size() / m_nNoticeSize); }

std::string CUserBook::Notice(uint32_t n) const { return m_topic.substr((n - 1) * m_nNoticeSize, m_nNoticeSize); }

size_t CUserBook::Orders() const { return m_orders.size(); }

CQBNOrderField CUserBook::Order(size_t i) const {
  CQBNOrderField order;
  front::Decode(OrderRecord(i), &order);
  return order;
}

std::string CUserBook::OrderRecord(size_t i) const { return Notice(m_orders[i].notice); }

bool CUserBook::FindByReference(int sessionId, const std::string& ref, size_t* i) const {
  auto found = m_byReference.find(std::make_pair(sessionId, ref));
  if (ref.empty() || found == m_byReference.end()) return false;
  *i = found->second;
  return true;
}

bool CUserBook::FindBySystemId(int systemId, size_t* i) const {
  auto found = std::lower_bound(m_orders.begin(), m_orders.end(), systemId,
                                [](const TOrder& order, int id) { return order.systemId < id; });
  if (found == m_orders.end() || found->systemId != systemId) return false;
  *i = static_cast<size_t>(found - m_orders.begin());
  return true;
}

uint32_t CUserBook::Place(const CQBNOrderField& order, int systemId) {
  std::string ref = Trimmed(order.OrderRef);
  if (!ref.empty()) m_byReference[std::make_pair(order.SessionID, ref)] = m_orders.size();
  m_orders.push_back({systemId, Publish(order)});
  return m_orders.back().notice;
}

uint32_t CUserBook::Change(size_t i, const CQBNOrderField& order) {
  m_orders[i].notice = Publish(order);
  return m_orders[i].notice;
}

uint32_t CUserBook::Publish(const CQBNOrderField& order) {
  m_topic += front::Record(order);
  return Published();
}
