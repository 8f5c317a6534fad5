// What the test front keeps of one user for its whole run: the orders of
// the trading day as they stand, and the user's private topic, the order
// notices in the order they were published. Each notice is kept once, as
// the frame that goes out on the topic, in blocks of a fixed number of
// notices that never move: every session sent a notice, at once or on a
// resume, holds the block while the notice waits, instead of a copy, and
// the topic takes no more than a block beyond its own size. An order as it
// stands is its latest notice.
#ifndef QBNC_TESTS_SUPPORT_USERBOOK_H
#define QBNC_TESTS_SUPPORT_USERBOOK_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qbndata/QbnData.h"
#include "support/SharedBytes.h"

class CUserBook {
 public:
  // The topic's notices are packages of this series and TID.
  enum { TOPIC_SERIES = 2, NOTICE_TID = 0xF001 };

  CUserBook();

  // The topic's count: the notices published so far.
  uint32_t Published() const;
  // Notice n, from 1 to Published(): the order record as it went out.
  std::string Notice(uint32_t n) const;
  // Its frame on the topic (numbered n), where the book keeps it.
  TSharedBytes NoticeFrame(uint32_t n) const;

  size_t Orders() const;
  // Order i, from 0 in the order placed, as it stands.
  CQBNOrderField Order(size_t i) const;
  // Its record, as the order query sends it.
  std::string OrderRecord(size_t i) const;

  // The order the session placed under the reference; false when there is
  // none. An empty reference names no order.
  bool FindByReference(int sessionId, const std::string& ref, size_t* i) const;
  // The order of that system id; false when there is none.
  bool FindBySystemId(int systemId, size_t* i) const;

  // Adds the order and publishes its notice; returns the notice's number.
  // Its reference, when it has one, must be new to its session, and its
  // system id above those of the orders placed before it.
  uint32_t Place(const CQBNOrderField& order, int systemId);
  // Order i now stands as order: publishes its notice; returns the
  // notice's number.
  uint32_t Change(size_t i, const CQBNOrderField& order);

 private:
  struct TOrder {
    int systemId;
    uint32_t notice;  // its latest
  };

  uint32_t Publish(const CQBNOrderField& order);
  // Where notice n's frame starts.
  char* FrameOf(uint32_t n) const;

  const size_t m_nRecordSize;  // every notice is one order record
  const size_t m_nFrameSize;   // in a frame of its own
  uint32_t m_nPublished = 0;
  // The frames in the order published, a fixed number a block; shared
  // with the sessions' send queues, which may hold a block longer than the
  // book.
  std::vector<std::shared_ptr<char[]>> m_blocks;
  std::vector<TOrder> m_orders;  // in the order placed, so by system id
  std::map<std::pair<int, std::string>, size_t> m_byReference;  // session and reference
};

#endif
