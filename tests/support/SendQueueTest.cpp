// The test front's send queue: bytes come out as they went in, whatever the
// writes and the cuts of the socket; what was written is let go at once,
// so the chunks a queue holds stay within a chunk of what waits; shared
// bytes are held, not copied, one piece for bytes that follow each other,
// and let go once written or cleared.
#include "support/SendQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const size_t kChunk = CSendQueue::CHUNK_SIZE;

// Bytes that differ from one place of the stream to the next, so that a
// piece out of place or repeated shows.
std::string Bytes(size_t from, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; i++) bytes[i] = static_cast<char>((from + i) * 131 % 251);
  return bytes;
}

TSharedBytes Slice(const std::shared_ptr<const std::string>& owner, size_t from, size_t size) {
  TSharedBytes bytes;
  bytes.owner = owner;
  bytes.data = owner->data() + from;
  bytes.size = size;
  return bytes;
}

TSharedBytes Whole(const std::shared_ptr<const std::string>& owner) { return Slice(owner, 0, owner->size()); }

// What a socket that takes at most most bytes, from at most pieces
// pieces, writes of the queue; those bytes are consumed.
std::string Take(CSendQueue& queue, size_t most, int pieces) {
  std::vector<struct iovec> iov(static_cast<size_t>(pieces));
  int filled = queue.Peek(iov.data(), pieces);
  std::string taken;
  for (int i = 0; i < filled && taken.size() < most; i++) {
    size_t n = std::min(iov[i].iov_len, most - taken.size());
    taken.append(static_cast<const char*>(iov[i].iov_base), n);
  }
  queue.Consume(taken.size());
  return taken;
}

// At most the chunks the waiting bytes span, and one more.
testing::AssertionResult WithinAChunk(const CSendQueue& queue) {
  size_t most = (queue.Size() + kChunk - 1) / kChunk + 1;
  if (queue.Chunks() <= most) return testing::AssertionSuccess();
  return testing::AssertionFailure() << queue.Chunks() << " chunks for " << queue.Size() << " bytes waiting";
}

enum TKind {
  COPY,    // copied in
  OWN,     // shared bytes of an owner of their own
  FOLLOW,  // shared bytes of the stream's owner, where they stand in it
};

struct TPush {
  size_t size;
  TKind kind;
};

struct TStreamCase {
  const char* name;
  std::vector<TPush> pushes;
  size_t take;  // the most a write takes
  int pieces;   // and the pieces it takes them from
};

std::vector<TPush> Pushes(size_t count, size_t size, TKind kind) { return std::vector<TPush>(count, TPush{size, kind}); }

// Sizes that vary as a stream of frames does, of every kind by turns.
std::vector<TPush> Mixed() {
  std::vector<TPush> pushes;
  for (size_t i = 0; i < 150; i++) pushes.push_back({40 + i * 397 % 4100, static_cast<TKind>(i / 2 % 3)});
  return pushes;
}

const TStreamCase kStreams[] = {
    {"small copies over several chunks", Pushes(120, 300, COPY), 7000, 64},
    {"a copy of several chunks", {{3 * kChunk + 5, COPY}}, kChunk - 1, 2},
    {"up to a chunk's edge and over it, a byte a write", {{kChunk - 1, COPY}, {2, COPY}, {1, COPY}}, 1, 1},
    {"shared bytes that fit the last chunk and that do not",
     {{100, COPY}, {5000, OWN}, {20000, OWN}, {50, COPY}, {kChunk, FOLLOW}, {1, COPY}, {kChunk - 60, OWN}},
     3000,
     3},
    {"shared bytes that follow each other", Pushes(200, 630, FOLLOW), 5000, 2},
    {"frames of many sizes, cut anywhere", Mixed(), 4093, 64},
};

// Pushed all at once, then written; and written a little after each push,
// so that pushes land behind a piece partly written. Every byte comes out
// once, in order, and the queue ends holding nothing.
TEST(SendQueue, BytesComeOutInOrderAcrossChunkEdges) {
  for (const TStreamCase& row : kStreams) {
    size_t total = 0;
    for (const TPush& push : row.pushes) total += push.size;
    const auto stream = std::make_shared<const std::string>(Bytes(0, total));
    for (bool interleaved : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (interleaved ? ", written between pushes" : ", pushed first"));
      CSendQueue queue;
      size_t in = 0;
      std::string out;
      for (const TPush& push : row.pushes) {
        if (push.kind == COPY) {
          queue.Append(stream->data() + in, push.size);
        } else if (push.kind == OWN) {
          queue.Append(Whole(std::make_shared<const std::string>(stream->substr(in, push.size))));
        } else {
          queue.Append(Slice(stream, in, push.size));
        }
        in += push.size;
        ASSERT_EQ(queue.Size(), in - out.size());
        if (interleaved) out += Take(queue, row.take, row.pieces);
        ASSERT_TRUE(WithinAChunk(queue));
      }
      while (!queue.Empty()) {
        std::string taken = Take(queue, row.take, row.pieces);
        ASSERT_FALSE(taken.empty()) << "nothing to write with " << queue.Size() << " bytes waiting";
        out += taken;
        ASSERT_EQ(queue.Size(), total - out.size());
        ASSERT_TRUE(WithinAChunk(queue));
      }
      ASSERT_EQ(out.size(), total);
      EXPECT_TRUE(out == *stream) << "bytes out of order from byte "
                                  << std::mismatch(out.begin(), out.end(), stream->begin()).first - out.begin();
      EXPECT_EQ(queue.Pieces(), 0u);
      struct iovec iov;
      EXPECT_EQ(queue.Peek(&iov, 1), 0);
    }
  }
}

// A chunk goes once its last byte is written, not before.
TEST(SendQueue, AChunkGoesOnceAllOfItIsWritten) {
  CSendQueue queue;
  std::string half = Bytes(0, kChunk / 2);
  for (int i = 0; i < 3; i++) queue.Append(half.data(), half.size());
  EXPECT_EQ(queue.Chunks(), 2u);
  EXPECT_EQ(Take(queue, kChunk / 2, 64).size(), kChunk / 2);
  EXPECT_EQ(queue.Chunks(), 2u);
  EXPECT_EQ(Take(queue, kChunk / 2 - 1, 64).size(), kChunk / 2 - 1);
  EXPECT_EQ(queue.Chunks(), 2u) << "a chunk went with a byte of it waiting";
  EXPECT_EQ(Take(queue, 1, 64).size(), 1u);
  EXPECT_EQ(queue.Chunks(), 1u);
  EXPECT_EQ(queue.Size(), kChunk / 2);
  EXPECT_EQ(Take(queue, kChunk, 64).size(), kChunk / 2);
  EXPECT_EQ(queue.Chunks(), 0u);
  EXPECT_TRUE(queue.Empty());
}

// Shared bytes in two queues are held by both, not copied, and let go by
// each once written or cleared.
TEST(SendQueue, SharedBytesAreHeldUntilWritten) {
  auto owner = std::make_shared<const std::string>(Bytes(0, 20000));
  CSendQueue first, second;
  first.Append(Whole(owner));
  second.Append(Whole(owner));
  EXPECT_EQ(owner.use_count(), 3);
  EXPECT_EQ(first.Chunks(), 0u);
  EXPECT_EQ(first.Pieces(), 1u);

  EXPECT_EQ(Take(first, owner->size() - 1, 8), owner->substr(0, owner->size() - 1));
  EXPECT_EQ(owner.use_count(), 3) << "let go with a byte of it waiting";
  EXPECT_EQ(Take(first, 100, 8), owner->substr(owner->size() - 1));
  EXPECT_EQ(owner.use_count(), 2);
  EXPECT_TRUE(first.Empty());
  second.Clear();
  EXPECT_EQ(owner.use_count(), 1);
  EXPECT_TRUE(second.Empty());
  EXPECT_EQ(second.Pieces(), 0u);
}

// A user's notices, one after another where the book keeps them, sent to a
// session that does not read: one piece however many, and a new one only
// where they do not follow. To the session that placed the orders, each
// behind a response: copied where the chunk has room, so the responses
// take no chunk each.
TEST(SendQueue, SharedBytesThatFollowEachOtherAreOnePiece) {
  const size_t kNotice = 630, kCount = 1000;
  auto topic = std::make_shared<const std::string>(Bytes(0, kNotice * kCount));
  CSendQueue silent;
  for (size_t i = 0; i < kCount; i++) silent.Append(Slice(topic, i * kNotice, kNotice));
  EXPECT_EQ(silent.Pieces(), 1u);
  EXPECT_EQ(silent.Size(), topic->size());
  silent.Append(Slice(topic, 0, kNotice));  // a notice again: not where the last one ends
  EXPECT_EQ(silent.Pieces(), 2u);
  auto other = std::make_shared<const std::string>(*topic);
  silent.Append(Slice(other, kNotice, kNotice));  // where it ends, of another owner
  EXPECT_EQ(silent.Pieces(), 3u);
  EXPECT_EQ(silent.Chunks(), 0u);

  CSendQueue placer;
  std::string response = Bytes(7, 100), in;
  for (size_t i = 0; i < 50; i++) {
    placer.Append(response.data(), response.size());
    placer.Append(Slice(topic, i * kNotice, kNotice));
    in += response + topic->substr(i * kNotice, kNotice);
  }
  EXPECT_EQ(placer.Size(), in.size());
  EXPECT_TRUE(WithinAChunk(placer));
  // Held only where a chunk had no room for it: once a chunk.
  EXPECT_LE(placer.Pieces() - placer.Chunks(), placer.Chunks());
  EXPECT_EQ(Take(placer, in.size(), 64), in);
}

}  // namespace
