/*
 * Stores each published order notice as a finished data frame in blocks of 256 equal-sized frames,
 * so a notice can be handed out as bytes without encoding it again. Publish numbers notices from 1
 * and appends a block whenever the previous one is full; Place and Change point an order at its
 * newest notice. Orders are found by session and trimmed reference through a map, or by system id
 * through a binary search over m_orders, which requires Place to be called with rising system ids.
 */
#include "support/UserBook.h"

#include <algorithm>
#include <cstring>

#include "support/FrontCodec.h"
#include "support/FrontRecords.h"

namespace {

// About 160 kB a block.
const uint32_t kNoticesPerBlock = 256;

// Notice n of the topic, its record in its frame.
std::string NoticeFrameBytes(uint32_t n, const std::string& record) {
  front::TPackage package;
  package.series = CUserBook::TOPIC_SERIES;
  package.number = n;
  package.tid = CUserBook::NOTICE_TID;
  package.body = record;
  return front::DataFrame(package);
}

template <size_t N>
std::string Trimmed(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

}  // namespace

// The frame size is measured once by encoding a record of the right size; Publish then copies
// exactly that many bytes for every notice.
CUserBook::CUserBook()
    : m_nRecordSize(4 + static_cast<size_t>(CQBNOrderField::m_Describe.StreamSize)),
      m_nFrameSize(NoticeFrameBytes(1, std::string(m_nRecordSize, '\0')).size()) {}

uint32_t CUserBook::Published() const { return m_nPublished; }

char* CUserBook::FrameOf(uint32_t n) const {
  // Notices count from 1: n 256 is the last frame of block 0, n 257 the first of block 1.
  return m_blocks[(n - 1) / kNoticesPerBlock].get() + (n - 1) % kNoticesPerBlock * m_nFrameSize;
}

// The record ends the frame.
std::string CUserBook::Notice(uint32_t n) const {
  return std::string(FrameOf(n) + m_nFrameSize - m_nRecordSize, m_nRecordSize);
}

TSharedBytes CUserBook::NoticeFrame(uint32_t n) const {
  TSharedBytes frame;
  frame.owner = m_blocks[(n - 1) / kNoticesPerBlock];
  frame.data = FrameOf(n);
  frame.size = m_nFrameSize;
  return frame;
}

size_t CUserBook::Orders() const { return m_orders.size(); }

CQBNOrderField CUserBook::Order(size_t i) const {
  CQBNOrderField order;
  front::Decode(OrderRecord(i), &order);
  return order;
}

std::string CUserBook::OrderRecord(size_t i) const { return Notice(m_orders[i].notice); }

bool CUserBook::FindByReference(int sessionId, const std::string& ref, size_t* i) const {
  auto found = m_byReference.find(std::make_pair(sessionId, ref));
  // An empty reference is never found, matching Place, which never indexes one.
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
  // A repeated session and reference points the map at the newest order.
  if (!ref.empty()) m_byReference[std::make_pair(order.SessionID, ref)] = m_orders.size();
  m_orders.push_back({systemId, Publish(order)});
  return m_orders.back().notice;
}

uint32_t CUserBook::Change(size_t i, const CQBNOrderField& order) {
  m_orders[i].notice = Publish(order);
  return m_orders[i].notice;
}

uint32_t CUserBook::Publish(const CQBNOrderField& order) {
  // Not zeroed: only the frames written are touched.
  if (m_nPublished % kNoticesPerBlock == 0) m_blocks.emplace_back(new char[kNoticesPerBlock * m_nFrameSize]);
  uint32_t n = ++m_nPublished;
  std::string frame = NoticeFrameBytes(n, front::Record(order));
  memcpy(FrameOf(n), frame.data(), m_nFrameSize);
  return n;
}
