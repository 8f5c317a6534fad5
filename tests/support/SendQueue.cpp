/*
 * Keeps the bytes that wait to go out in a deque of pieces, where a piece is either a chunk this
 * queue owns or a span held through a shared owner. Peek reads from the offset m_nFirst into the
 * front piece, and Consume advances that offset, popping each piece once all of it is written.
 */
#include "support/SendQueue.h"

#include <algorithm>
#include <cstring>

void CSendQueue::Append(const char* data, size_t size) {
  m_nSize += size;
  while (size > 0) {
    // A shared piece is never written into; a new chunk starts after it.
    if (m_pieces.empty() || !m_pieces.back().chunk || m_pieces.back().size == CHUNK_SIZE) {
      TPiece piece;
      // Not zeroed: only what is copied in is touched.
      piece.chunk.reset(new char[CHUNK_SIZE]);
      piece.data = piece.chunk.get();
      m_pieces.push_back(std::move(piece));
    }
    TPiece& last = m_pieces.back();
    // Example: with 16000 bytes in the last chunk, appending 1000 copies 384 there and the
    // remaining 616 into a new chunk.
    size_t n = std::min(size, static_cast<size_t>(CHUNK_SIZE) - last.size);
    memcpy(last.chunk.get() + last.size, data, n);
    last.size += n;
    data += n;
    size -= n;
  }
}

void CSendQueue::Append(const TSharedBytes& bytes) {
  if (bytes.size == 0) return;
  if (!m_pieces.empty()) {
    TPiece& last = m_pieces.back();
    if (last.chunk && CHUNK_SIZE - last.size >= bytes.size) {
      Append(bytes.data, bytes.size);
      return;
    }
    // Only bytes of the same owner that start exactly where the last piece ends can lengthen it.
    if (!last.chunk && last.owner == bytes.owner && last.data + last.size == bytes.data) {
      last.size += bytes.size;
      m_nSize += bytes.size;
      return;
    }
  }
  TPiece piece;
  piece.owner = bytes.owner;
  piece.data = bytes.data;
  piece.size = bytes.size;
  m_pieces.push_back(std::move(piece));
  m_nSize += bytes.size;
}

int CSendQueue::Peek(struct iovec* pieces, int max) const {
  int filled = 0;
  size_t from = m_nFirst;
  // The offset applies only to the first piece; every later piece is given whole.
  for (auto it = m_pieces.begin(); it != m_pieces.end() && filled < max; ++it, from = 0) {
    pieces[filled].iov_base = const_cast<char*>(it->data + from);
    pieces[filled].iov_len = it->size - from;
    filled++;
  }
  return filled;
}

void CSendQueue::Consume(size_t n) {
  m_nSize -= n;
  while (n > 0) {
    size_t left = m_pieces.front().size - m_nFirst;
    // Example: 100 bytes left in the front piece and n = 150 pops it, then leaves m_nFirst at 50
    // in the next piece.
    if (n < left) {
      m_nFirst += n;
      return;
    }
    n -= left;
    m_pieces.pop_front();
    m_nFirst = 0;
  }
}

void CSendQueue::Clear() {
  m_pieces.clear();
  m_nFirst = 0;
  m_nSize = 0;
}

size_t CSendQueue::Chunks() const {
  return static_cast<size_t>(
      std::count_if(m_pieces.begin(), m_pieces.end(), [](const TPiece& piece) { return piece.chunk != nullptr; }));
}
