#include "support/UserBook.h"

#include <cstring>

#include "support/FrontRecords.h"

namespace {

template <size_t N>
std::string Trimmed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

uint32_t CUserBook::Published() const { return static_cast<uint32_t>(m_notices.size()); }

std::string CUserBook::Notice(uint32_t n) const { return m_notices[n - 1]; }

size_t CUserBook::Orders() const { return m_orders.size(); }

CQBNOrderField CUserBook::Order(size_t i) const { return m_orders[i]; }

std::string CUserBook::OrderRecord(size_t i) const { return front::Record(m_orders[i]); }

bool CUserBook::FindByReference(int sessionId, const std::string& ref, size_t* i) const {
  auto found = m_byReference.find(std::make_pair(sessionId, ref));
  if (ref.empty() || found == m_byReference.end()) return false;
  *i = found->second;
  return true;
}

bool CUserBook::FindBySystemId(const std::string& sysId, size_t* i) const {
  auto found = m_bySystemId.find(sysId);
  if (found == m_bySystemId.end()) return false;
  *i = found->second;
  return true;
}

uint32_t CUserBook::Place(const CQBNOrderField& order) {
  size_t i = m_orders.size();
  std::string ref = Trimmed(order.OrderRef);
  if (!ref.empty()) m_byReference[std::make_pair(order.SessionID, ref)] = i;
  m_bySystemId[Trimmed(order.OrderSysID)] = i;
  m_orders.push_back(order);
  m_notices.push_back(front::Record(order));
  return Published();
}

uint32_t CUserBook::Change(size_t i, const CQBNOrderField& order) {
  m_orders[i] = order;
  m_notices.push_back(front::Record(order));
  return Published();
}
