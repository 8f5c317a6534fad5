#include "support/UserBook.h"

#include "support/FrontRecords.h"

uint32_t CUserBook::Published() const { return static_cast<uint32_t>(m_notices.size()); }

std::string CUserBook::Notice(uint32_t n) const { return m_notices[n - 1]; }

size_t CUserBook::Orders() const { return m_orders.size(); }

CQBNOrderField CUserBook::Order(size_t i) const { return m_orders[i]; }

std::string CUserBook::OrderRecord(size_t i) const { return front::Record(m_orders[i]); }

uint32_t CUserBook::Place(const CQBNOrderField& order) {
  m_orders.push_back(order);
  m_notices.push_back(front::Record(order));
  return Published();
}

uint32_t CUserBook::Change(size_t i, const CQBNOrderField& order) {
  m_orders[i] = order;
  m_notices.push_back(front::Record(order));
  return Published();
}
