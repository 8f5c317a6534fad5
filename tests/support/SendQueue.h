// What waits to be sent on one connection, in order: bytes copied into
// chunks of a fixed size, and bytes others keep too (a user's order notices,
// which go to each of its sessions) held where they are. What is written
// goes at once: a chunk is freed, and shared bytes let go, as soon as all
// of it is out. So the chunks a queue holds span what waits in them and a
// chunk more at most, an empty queue holds none, and shared bytes cost a
// queue no copy.
#ifndef QBNC_TESTS_SUPPORT_SENDQUEUE_H
#define QBNC_TESTS_SUPPORT_SENDQUEUE_H

#include <sys/uio.h>

#include <cstddef>
#include <deque>
#include <memory>

#include "support/SharedBytes.h"

class CSendQueue {
 public:
  enum { CHUNK_SIZE = 16384 };

  CSendQueue() = default;
  CSendQueue(const CSendQueue&) = delete;
  CSendQueue& operator=(const CSendQueue&) = delete;

  // Bytes waiting.
  size_t Size() const { return m_nSize; }
  bool Empty() const { return m_nSize == 0; }

  // Copies the bytes in behind what waits.
  void Append(const char* data, size_t size);
  // Puts the bytes behind what waits, holding their owner, not a copy: bytes
  // that follow the last ones held of the same owner lengthen them. Bytes
  // that fit in the room left in the last chunk are copied there instead,
  // which costs nothing more.
  void Append(const TSharedBytes& bytes);

  // Points up to max pieces at the waiting bytes, from the first, in order;
  // returns how many it filled (0 when nothing waits).
  int Peek(struct iovec* pieces, int max) const;
  // The first n bytes waiting, n at most Size(), are written: they go, and
  // so does every chunk or shared piece that held nothing else.
  void Consume(size_t n);
  // Lets go of all that waits.
  void Clear();

  // Chunks of its own it holds, and pieces of any kind.
  size_t Chunks() const;
  size_t Pieces() const { return m_pieces.size(); }

 private:
  struct TPiece {
    std::unique_ptr<char[]> chunk;      // CHUNK_SIZE bytes of its own
    std::shared_ptr<const void> owner;  // or the owner of shared bytes
    const char* data = nullptr;
    size_t size = 0;
  };

  std::deque<TPiece> m_pieces;
  size_t m_nFirst = 0;  // where the waiting bytes start in the first piece
  size_t m_nSize = 0;
};

#endif
