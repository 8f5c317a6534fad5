// The test front's transport where a client could tell it from a server:
// out of descriptors it waits and accepts again once some are free; what
// waits to be sent is bounded for each connection and for all together,
// without dropping a client that reads; and a write the socket takes only
// in part keeps the rest of the stream whole.
#include "support/SessionFront.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "support/FrontCodec.h"
#include "support/Loopback.h"
#include "support/PollUntil.h"

namespace {

using front::TPackage;

// What the clients ask of the front.
const uint32_t kHello = 1;  // the number names the client
const uint32_t kEcho = 2;   // answered with the same number
const uint32_t kBurst = 3;  // answered with as many packages as the number

const size_t kMB = 1u << 20;

// A body of a size and bytes that follow from the number, so a package cut
// short or joined to another's bytes does not pass for its own.
std::string BodyOf(uint32_t number, size_t size) {
  std::string stream(size, '\0');
  for (size_t i = 0; i < size; i++) stream[i] = static_cast<char>('a' + (number + i) % 26);
  return front::Field(1, stream);
}

TPackage Numbered(uint32_t tid, uint32_t number, size_t size) {
  TPackage package;
  package.tid = tid;
  package.number = number;
  package.body = BodyOf(number, size);
  return package;
}

// Sizes of the answers to a burst: they vary, so that the socket cuts the
// queue at many places within a frame.
size_t BurstSize(uint32_t number) { return 200 + (number * 37) % 3800; }

CSessionFront::TLimits Limits(size_t perConnection, size_t total, size_t readPause, int acceptPauseMs) {
  CSessionFront::TLimits limits;
  limits.queuedPerConnection = perConnection;
  limits.queuedTotal = total;
  limits.readPause = readPause;
  limits.acceptPauseMs = acceptPauseMs;
  return limits;
}

// A front that echoes, answers bursts and notes which connection each
// client is.
class CServedFront {
 public:
  // answerSize: the size of an echo's answer.
  explicit CServedFront(const CSessionFront::TLimits& limits, size_t answerSize = 16)
      : m_nAnswerSize(answerSize),
        m_front(0, false, [this](int connection, const TPackage& package) { Handle(connection, package); }, nullptr,
                limits) {}

  CSessionFront& Front() { return m_front; }

  // The connection of the client that said hello with this number, once
  // it has; -1 after the wait.
  int Connection(uint32_t client) {
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return m_ids.count(client) > 0; })) {
      return -1;
    }
    return m_ids[client];
  }

  bool WaitForBursts(int count) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(kWaitMs), [&] { return m_nBursts >= count; });
  }

 private:
  void Handle(int connection, const TPackage& package) {
    if (package.tid == kHello) {
      std::lock_guard<std::mutex> guard(m_lock);
      m_ids[package.number] = connection;
      m_changed.notify_all();
    } else if (package.tid == kEcho) {
      m_front.SendPackage(connection, Numbered(kEcho, package.number, m_nAnswerSize));
    } else if (package.tid == kBurst) {
      for (uint32_t i = 1; i <= package.number; i++) m_front.SendPackage(connection, Numbered(kBurst, i, BurstSize(i)));
      std::lock_guard<std::mutex> guard(m_lock);
      m_nBursts++;
      m_changed.notify_all();
    }
  }

  const size_t m_nAnswerSize;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::map<uint32_t, int> m_ids;
  int m_nBursts = 0;
  CSessionFront m_front;  // last: its thread calls Handle
};

bool SendPackage(int fd, const TPackage& package) {
  std::string bytes = front::DataFrame(package);
  return WriteAll(fd, bytes.data(), bytes.size());
}

// A connected client whose receive buffer is small, so that what it does
// not read waits in the front rather than in the kernel.
int SmallBufferClient(int port) { return ConnectLoopbackReceiving(port, 8192); }

// Reads the front's stream on a client.
class CStream {
 public:
  explicit CStream(int fd) : m_nFd(fd) {}

  // The next count packages, heartbeats skipped; a failure when the stream
  // ends, holds a frame that does not parse, or the packages are not all
  // there within the wait.
  testing::AssertionResult Read(size_t count, std::vector<TPackage>* packages) {
    char buffer[65536];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (packages->size() < count) {
      front::TFrame frame;
      if (m_reader.Next(frame)) {
        if (frame.type == 0) continue;
        TPackage package;
        if (frame.type != 2 || !front::ParseDataContent(frame.content, package)) {
          return testing::AssertionFailure() << "a frame of type " << static_cast<int>(frame.type)
                                             << " that is no package after " << packages->size() << " packages";
        }
        packages->push_back(package);
        continue;
      }
      if (m_reader.error) {
        return testing::AssertionFailure() << "a frame header the front never writes after " << packages->size()
                                           << " packages";
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      struct pollfd ready = {m_nFd, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, left) != 1) {
        return testing::AssertionFailure() << "no more than " << packages->size() << " of " << count << " packages";
      }
      ssize_t n = recv(m_nFd, buffer, sizeof(buffer), 0);
      if (n <= 0) {
        return testing::AssertionFailure() << "the stream ended after " << packages->size() << " of " << count
                                           << " packages";
      }
      m_reader.Append(buffer, static_cast<size_t>(n));
    }
    return testing::AssertionSuccess();
  }

  // A package sent and its echo read.
  testing::AssertionResult Echo(uint32_t number) {
    TPackage request = Numbered(kEcho, number, 8);
    if (!SendPackage(m_nFd, request)) return testing::AssertionFailure() << "the request could not be sent";
    std::vector<TPackage> answers;
    testing::AssertionResult read = Read(1, &answers);
    if (!read) return read;
    if (answers[0].tid != kEcho || answers[0].number != number) {
      return testing::AssertionFailure() << "answer " << answers[0].number << " for request " << number;
    }
    return testing::AssertionSuccess();
  }

  // True once the front has closed the stream; what came before is read.
  bool Closed() {
    char buffer[65536];
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    for (;;) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      struct pollfd ready = {m_nFd, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, left) != 1) return false;
      if (recv(m_nFd, buffer, sizeof(buffer), 0) <= 0) return true;
    }
  }

 private:
  int m_nFd;
  front::CFrameReader m_reader;
};

// Checks that the packages are exactly the numbers 1..count in order, each
// with its own body.
void ExpectNumbered(const std::vector<TPackage>& packages, uint32_t tid, size_t count, size_t (*size)(uint32_t)) {
  ASSERT_EQ(packages.size(), count);
  for (size_t i = 0; i < count; i++) {
    uint32_t number = static_cast<uint32_t>(i + 1);
    ASSERT_EQ(packages[i].tid, tid) << "package " << i;
    ASSERT_EQ(packages[i].number, number) << "package " << i;
    ASSERT_EQ(packages[i].body, BodyOf(number, size(number))) << "package " << i;
  }
}

// Lowers the soft limit of descriptors so that only a few more can be
// opened, and puts it back when it goes (or when asked earlier).
class CDescriptorLimit {
 public:
  explicit CDescriptorLimit(int room) {
    m_bValid = getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
    // The limit is on descriptor numbers: it is set just past the room'th
    // free one.
    int free = 0;
    rlim_t limit = 0;
    for (int fd = 0; m_bValid && static_cast<rlim_t>(fd) < m_saved.rlim_cur; fd++) {
      if (fcntl(fd, F_GETFD) == -1 && errno == EBADF && ++free == room) {
        limit = static_cast<rlim_t>(fd) + 1;
        break;
      }
    }
    struct rlimit lowered = m_saved;
    lowered.rlim_cur = limit;
    m_bValid = m_bValid && limit > 0 && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~CDescriptorLimit() { Restore(); }
  CDescriptorLimit(const CDescriptorLimit&) = delete;
  CDescriptorLimit& operator=(const CDescriptorLimit&) = delete;

  bool Valid() const { return m_bValid; }
  void Restore() {
    if (m_bValid) setrlimit(RLIMIT_NOFILE, &m_saved);
    m_bValid = false;
  }

 private:
  struct rlimit m_saved;
  bool m_bValid;
};

// Client sockets opened before descriptors run short, connected after.
class CClients {
 public:
  explicit CClients(int count) {
    for (int i = 0; i < count; i++) m_fds.push_back(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  }
  ~CClients() {
    for (int fd : m_fds) {
      if (fd >= 0) close(fd);
    }
  }
  CClients(const CClients&) = delete;
  CClients& operator=(const CClients&) = delete;

  bool Opened() const {
    for (int fd : m_fds) {
      if (fd < 0) return false;
    }
    return true;
  }
  // In order: the front's backlog hands them over in the same order.
  bool ConnectAll(int port) {
    sockaddr_in address = LoopbackAddress(port);
    for (int fd : m_fds) {
      if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    }
    return true;
  }
  int operator[](size_t i) const { return m_fds[i]; }
  void Close(size_t i) {
    close(m_fds[i]);
    m_fds[i] = -1;
  }

 private:
  std::vector<int> m_fds;
};

int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Out of descriptors with connections waiting in the backlog: the front
// tries to accept no more than once a pause (100 ms) while it serves the
// connections it has, a round each, and once descriptors are free it
// accepts and serves every waiting connection.
TEST(SessionFrontThreaded, OutOfDescriptorsItWaitsThenAcceptsTheWaitingConnections) {
  const int kPauseMs = 100;
  CServedFront served(Limits(16 * kMB, 64 * kMB, kMB, kPauseMs));
  CSessionFront& front = served.Front();
  ASSERT_TRUE(front.Listening()) << front.Error();
  const int kClients = 8, kRoom = 3;
  CClients clients(kClients);
  ASSERT_TRUE(clients.Opened());
  {
    CDescriptorLimit limit(kRoom);
    ASSERT_TRUE(limit.Valid());
    ASSERT_TRUE(clients.ConnectAll(front.GetPort()));
    ASSERT_TRUE(front.WaitForAccepted(kRoom));
    ASSERT_TRUE(front.WaitForAcceptFailures(1));

    // Each echo takes at least a round of the front's loop; a front that
    // tried the listener every round would fail as many accepts.
    auto start = std::chrono::steady_clock::now();
    int before = front.AcceptFailures();
    std::vector<CStream> accepted;
    for (int i = 0; i < kRoom; i++) accepted.emplace_back(clients[i]);
    for (uint32_t i = 0; i < 200; i++) ASSERT_TRUE(accepted[i % kRoom].Echo(i));
    int during = front.AcceptFailures() - before;
    int64_t elapsed = ElapsedMs(start);
    // Failures at least a pause apart (less a millisecond of the clock).
    EXPECT_LE(during, elapsed / (kPauseMs - 1) + 1) << "accepts failed " << during << " times in " << elapsed << " ms";
    EXPECT_EQ(front.Open(), kRoom);

    limit.Restore();
    ASSERT_TRUE(front.WaitForAccepted(kClients));
  }
  for (int i = 0; i < kClients; i++) {
    CStream stream(clients[i]);
    EXPECT_TRUE(stream.Echo(1000 + i)) << "client " << i;
  }
}

// A connection that closes frees a descriptor: the front accepts the next
// waiting connection at once, not only after its pause (here longer than
// the test waits).
TEST(SessionFrontThreaded, OutOfDescriptorsAConnectionThatClosesLetsTheNextIn) {
  CServedFront served(Limits(16 * kMB, 64 * kMB, kMB, 10 * kWaitMs));
  CSessionFront& front = served.Front();
  ASSERT_TRUE(front.Listening()) << front.Error();
  const int kClients = 5, kRoom = 3;
  CClients clients(kClients);
  ASSERT_TRUE(clients.Opened());
  CDescriptorLimit limit(kRoom);
  ASSERT_TRUE(limit.Valid());
  ASSERT_TRUE(clients.ConnectAll(front.GetPort()));
  ASSERT_TRUE(front.WaitForAccepted(kRoom));
  ASSERT_TRUE(front.WaitForAcceptFailures(1));
  EXPECT_EQ(front.Open(), kRoom);

  clients.Close(0);
  ASSERT_TRUE(front.WaitForAccepted(kRoom + 1));
  CStream next(clients[kRoom]);
  EXPECT_TRUE(next.Echo(7));
  CStream kept(clients[1]);
  EXPECT_TRUE(kept.Echo(8));
}

// A client that never reads is dropped once more than its own bound waits
// for it, with what waited let go at once; until then it is kept.
TEST(SessionFrontThreaded, AConnectionThatDoesNotReadIsDroppedPastItsOwnBound) {
  const size_t kPerConnection = 4 * kMB;
  CServedFront served(Limits(kPerConnection, 64 * kMB, kMB, 100));
  CSessionFront& front = served.Front();
  int fd = SmallBufferClient(front.GetPort());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendPackage(fd, Numbered(kHello, 1, 8)));
  int connection = served.Connection(1);
  ASSERT_GE(connection, 0);

  const std::string chunk(256 << 10, 'x');
  size_t fed = 0, queued = 0;
  while (front.Send(connection, chunk)) {
    fed += chunk.size();
    queued = front.Queued();
    ASSERT_LE(queued, kPerConnection);
    ASSERT_LT(fed, 4 * kPerConnection) << "never dropped";
  }
  // Kept for as long as what waited fit.
  EXPECT_GT(queued + chunk.size(), kPerConnection) << "dropped with " << queued << " bytes waiting";
  EXPECT_EQ(front.Queued(), 0u);
  EXPECT_EQ(front.Held(), 0u);
  CStream stream(fd);
  EXPECT_TRUE(stream.Closed());
  close(fd);
}

// Several clients that never read, fed by the front until all of them
// together hold more than the total bound: the one holding the most is
// dropped, never the client that reads, though its own data made the sum
// overflow; what waits stays within the total; and the reading client is
// served throughout, every package whole and in order.
TEST(SessionFrontThreaded, WhatWaitsForAllIsBoundedAndTheReadingClientIsKept) {
  const size_t kPerConnection = 4 * kMB, kTotal = 10 * kMB;
  CServedFront served(Limits(kPerConnection, kTotal, kMB, 100));
  CSessionFront& front = served.Front();
  const int kSilent = 4;
  std::vector<int> silent;
  std::vector<int> ids;
  for (int i = 0; i < kSilent; i++) {
    silent.push_back(SmallBufferClient(front.GetPort()));
    ASSERT_GE(silent.back(), 0);
    ASSERT_TRUE(SendPackage(silent.back(), Numbered(kHello, static_cast<uint32_t>(i), 8)));
    ids.push_back(served.Connection(static_cast<uint32_t>(i)));
    ASSERT_GE(ids.back(), 0);
  }
  int reader = SmallBufferClient(front.GetPort());
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(SendPackage(reader, Numbered(kHello, 100, 8)));
  int readerId = served.Connection(100);
  ASSERT_GE(readerId, 0);
  CStream stream(reader);

  // The silent ones fill to 9 MB in all, within the total, past what the
  // kernel takes of it.
  const std::string chunk(64 << 10, 'x');
  for (int i = 0; i < kSilent; i++) {
    for (int fed = 0; front.Queued() < (i + 1) * 9 * kMB / kSilent; fed++) {
      ASSERT_TRUE(front.Send(ids[i], chunk));
      ASSERT_LT(fed, 1000) << "the front queues nothing";
    }
  }
  ASSERT_LE(front.Queued(), kTotal);

  // Then the reader's data, which it does not read yet, takes the sum past
  // the total: one silent connection goes.
  uint32_t number = 0;
  size_t (*size)(uint32_t) = [](uint32_t) -> size_t { return 4000; };
  for (bool dropped = false; !dropped;) {
    std::string bytes;
    for (int i = 0; i < 64; i++) {
      number++;
      bytes += front::DataFrame(Numbered(kBurst, number, size(number)));
    }
    size_t before = front.Queued();
    ASSERT_TRUE(front.Send(readerId, bytes)) << "the reading client was dropped";
    size_t after = front.Queued();
    ASSERT_LE(after, kTotal);
    // A silent connection holds more than 2 MB; the reader's data is less.
    dropped = after + kMB < before;
    ASSERT_LT(number, 64 * 64u) << "nothing was dropped";
  }
  std::vector<TPackage> packages;
  ASSERT_TRUE(stream.Read(number, &packages));
  ExpectNumbered(packages, kBurst, number, size);

  // The rest of the silent ones are fed on, until each has gone for one
  // bound or the other; the reader is answered meanwhile.
  int left = kSilent;
  for (int round = 0; left > 0; round++) {
    ASSERT_LT(round, 1000) << left << " silent connections kept";
    left = 0;
    for (int id : ids) {
      if (front.Send(id, chunk)) left++;
      ASSERT_LE(front.Queued(), kTotal);
    }
    ASSERT_TRUE(stream.Echo(static_cast<uint32_t>(round)));
  }
  for (int fd : silent) {
    CStream closed(fd);
    EXPECT_TRUE(closed.Closed());
    close(fd);
  }
  EXPECT_TRUE(PollUntil([&] { return front.Open() == 1; }, kWaitMs));
  EXPECT_TRUE(stream.Echo(5000));
  close(reader);
}

// The front answers a burst far larger than the socket takes at once, while
// the client does not read; read afterwards, every package of it is there,
// whole and in order.
TEST(SessionFrontThreaded, AWriteTheSocketTakesInPartKeepsTheRestOfTheStream) {
  CServedFront served(CSessionFront::DefaultLimits());
  CSessionFront& front = served.Front();
  int fd = SmallBufferClient(front.GetPort());
  ASSERT_GE(fd, 0);
  const uint32_t kCount = 4000;  // about 8 MB
  ASSERT_TRUE(SendPackage(fd, Numbered(kBurst, kCount, 8)));
  ASSERT_TRUE(served.WaitForBursts(1));
  ASSERT_GT(front.Queued(), 0u) << "the socket took the whole burst";
  CStream stream(fd);
  std::vector<TPackage> packages;
  ASSERT_TRUE(stream.Read(kCount, &packages));
  ExpectNumbered(packages, kBurst, kCount, BurstSize);
  EXPECT_TRUE(stream.Echo(1));
  close(fd);
}

// A client that sends requests and reads their answers, eight times its
// own bound (and the answers to one read of requests more than it), only
// once the front has stopped reading it, is slowed down, not
// dropped: every answer is there, whole and in order.
TEST(SessionFrontThreaded, AClientThatReadsLateGetsEveryAnswer) {
  const size_t kPerConnection = kMB, kReadPause = 256u << 10, kAnswer = 4000;
  CServedFront served(Limits(kPerConnection, 64 * kMB, kReadPause, 100), kAnswer);
  CSessionFront& front = served.Front();
  int fd = SmallBufferClient(front.GetPort());
  ASSERT_GE(fd, 0);
  const uint32_t kCount = 2000;
  std::string requests;
  for (uint32_t i = 1; i <= kCount; i++) requests += front::DataFrame(Numbered(kEcho, i, 8));
  bool written = false;
  std::thread writer([&] { written = WriteAll(fd, requests.data(), requests.size()); });
  bool paused = front.WaitForReadPauses(1);
  CStream stream(fd);
  std::vector<TPackage> packages;
  testing::AssertionResult read = stream.Read(kCount, &packages);
  // A front that stopped for good leaves the writer blocked.
  if (!read) shutdown(fd, SHUT_RDWR);
  writer.join();
  EXPECT_TRUE(paused) << "the front read on while the answers waited";
  ASSERT_TRUE(written);
  ASSERT_TRUE(read);
  ExpectNumbered(packages, kEcho, kCount, [](uint32_t) { return kAnswer; });
  close(fd);
}

// A request whose answers pass the read pause, with a few hundred small
// requests behind it in one write: the front pauses with those already in
// its reader and nothing more on the socket. The client then only reads
// (a raw socket: no heartbeat, nothing else of its own), so reading what
// waits is all that can let the front go on; every answer comes, in order.
TEST(SessionFrontThreaded, RequestsReadBeforeThePauseAreAnsweredOnceTheClientReads) {
  CServedFront served(CSessionFront::DefaultLimits());
  CSessionFront& front = served.Front();
  int fd = SmallBufferClient(front.GetPort());
  ASSERT_GE(fd, 0);
  const uint32_t kBurstCount = 4000;  // about 8 MB, past the 1 MB pause
  // Together within one read of the front, so none is left on the socket.
  const uint32_t kEchoes = 300;
  std::string requests = front::DataFrame(Numbered(kBurst, kBurstCount, 8));
  for (uint32_t i = 1; i <= kEchoes; i++) requests += front::DataFrame(Numbered(kEcho, i, 8));
  ASSERT_LT(requests.size(), 16384u);
  ASSERT_TRUE(WriteAll(fd, requests.data(), requests.size()));
  ASSERT_TRUE(served.WaitForBursts(1));
  ASSERT_TRUE(front.WaitForReadPauses(1)) << "the burst's answers did not hold reading";

  CStream stream(fd);
  std::vector<TPackage> bursts, echoes;
  ASSERT_TRUE(stream.Read(kBurstCount, &bursts));
  ExpectNumbered(bursts, kBurst, kBurstCount, BurstSize);
  ASSERT_TRUE(stream.Read(kEchoes, &echoes));
  ExpectNumbered(echoes, kEcho, kEchoes, [](uint32_t) -> size_t { return 16; });
  close(fd);
}

}  // namespace
