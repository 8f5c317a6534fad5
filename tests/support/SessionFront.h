// A loopback front that serves many connections at once, each a session of
// its own: one thread polls the listening socket and every connection,
// reads without blocking, and queues what it cannot write at once, so no
// connection (silent, slow to read, or sending garbage) holds up another.
// A frame header it cannot read, or a data frame without a valid package,
// closes that connection only. It answers the client's heartbeat interval
// with heartbeats of its own. Speaks XMP, the compression header and QBNC
// with the test front's own code (FrontCodec.h).
//
// What waits to be sent is bounded as a server bounds it (TLimits): a
// connection whose queue is long is not read until its client takes some,
// so a client that sends faster than it reads is slowed, not dropped; a
// connection holding more than its own bound is dropped, and so is the one
// holding the most when all together hold more than the total bound. What
// waits takes memory near its own size (CSendQueue): let go as it is
// written, all of it once the connection is dropped, and bytes sent to many
// connections from where their owner keeps them (a user's order notices)
// are copied for none. Out of descriptors it stops accepting until a
// connection closes or a short pause has passed, instead of trying again at
// once.
//
// What it received is recorded for tests when asked; the demo executable
// records nothing.
#ifndef QBNC_TESTS_SUPPORT_SESSIONFRONT_H
#define QBNC_TESTS_SUPPORT_SESSIONFRONT_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Deadline.h"
#include "support/FrontCodec.h"
#include "support/SendQueue.h"
#include "support/SharedBytes.h"

class CSessionFront {
 public:
  struct TLimits {
    // Bytes waiting to be sent to one connection beyond which it is dropped.
    size_t queuedPerConnection;
    // Bytes waiting for all connections together beyond which the one that
    // holds the most is dropped.
    size_t queuedTotal;
    // Bytes waiting for a connection at which the front takes no more of
    // its frames until the client has read some: checked before each frame,
    // so one request's answers are all that can go beyond it.
    size_t readPause;
    // How long accepting waits after it failed for want of descriptors or
    // memory, unless a connection closes first.
    int acceptPauseMs;
  };
  // 16 MB a connection, 64 MB in all, reading paused at 1 MB, 100 ms.
  static TLimits DefaultLimits();

  // Called on the front's thread for each package received on a
  // connection; it may send on any connection.
  typedef std::function<void(int connection, const front::TPackage& package)> THandler;
  // Called on the front's thread once a connection has gone.
  typedef std::function<void(int connection)> TClosed;

  // port 0: one the system chooses. record: keep what was received for
  // Packages() and the waits. The handlers are fixed before the thread
  // starts.
  CSessionFront(int port, bool record, THandler handler, TClosed closed);
  CSessionFront(int port, bool record, THandler handler, TClosed closed, const TLimits& limits);
  ~CSessionFront();
  CSessionFront(const CSessionFront&) = delete;
  CSessionFront& operator=(const CSessionFront&) = delete;

  // False when the port could not be bound; Error() says why.
  bool Listening() const { return m_nListen >= 0; }
  const std::string& Error() const { return m_strError; }
  int GetPort() const { return m_nPort; }
  // "tcp://127.0.0.1:<port>"
  std::string Location() const;

  // Queues bytes for a connection and writes what the socket takes now;
  // false when the connection is gone, or goes now for the bounds.
  bool Send(int connection, const std::string& bytes);
  // The same for bytes their owner keeps: the connection holds the owner
  // while they wait, not a copy. The bounds count them as any bytes.
  bool Send(int connection, const TSharedBytes& bytes);
  bool SendPackage(int connection, const front::TPackage& package);
  // Closes every connection from the front's side.
  void CloseAll();

  // Bounded waits (milliseconds); false when the time ran out.
  bool WaitForAccepted(int count, int timeout = kWaitMs);
  bool WaitForFrames(size_t count, int timeout = kWaitMs);
  bool WaitForAcceptFailures(int count, int timeout = kWaitMs);
  bool WaitForReadPauses(int count, int timeout = kWaitMs);
  // Connections open now.
  int Open();
  // Bytes waiting to be sent, on every connection together.
  size_t Queued();
  // Bytes of memory the connections' queues hold of their own (shared
  // bytes are their owners').
  size_t Held();
  // Accepts that failed for want of descriptors or memory.
  int AcceptFailures();
  // Times a connection's reading stopped while its answers waited.
  int ReadPauses();
  // Every package received, on every connection, in the order read.
  std::vector<front::TPackage> Packages();

 private:
  struct TConnection {
    int fd = -1;
    front::CFrameReader reader;
    CSendQueue out;  // bytes to write
    int64_t lastWrite = 0;
    int64_t heartbeatMs = 5000;
    bool closing = false;
    // Reading stopped for what waits to be sent; frames may be left in the
    // reader. The front's thread only.
    bool held = false;
  };

  static size_t Waiting(const TConnection& connection) { return connection.out.Size(); }

  void Run();
  void Accept();
  // False when the connection is to close.
  bool Read(int id, TConnection& connection);
  // Hands one frame read to the handler; false when it is not one the
  // front takes.
  bool Take(int id, TConnection& connection, const front::TFrame& frame);
  // Copies bytes into the connection's queue.
  void Queue(TConnection& connection, const std::string& bytes);
  // The connection bytes may be sent on; null when it is gone or going.
  TConnection* Writable(int id);
  // Writes what was queued, as much as the socket takes now, and drops what
  // the bounds say; false when the connection is gone or going.
  bool Sent(TConnection& connection);
  void Flush(TConnection& connection);
  // Marks the connection to close and lets go of what waits for it.
  void Discard(TConnection& connection);
  // Drops whichever connections the bounds say must go; true when any.
  bool Bound(TConnection& connection);
  void Heartbeats();
  void Drop(int id);
  void Wake();
  bool WaitFor(const std::function<bool()>& done, int timeout);

  int m_nListen;
  int m_nPort;
  int m_nWake;
  bool m_bRecord;
  std::string m_strError;
  std::atomic<bool> m_bStop;
  const THandler m_handler;
  const TClosed m_closed;
  const TLimits m_limits;
  // When accepting may be tried again; 0: now. The front's thread only.
  int64_t m_nAcceptAfter = 0;

  std::mutex m_lock;  // the connections, their queues and the record
  std::condition_variable m_changed;
  std::map<int, std::shared_ptr<TConnection>> m_connections;
  int m_nNextId = 1;
  int m_nAccepted = 0;
  int m_nAcceptFailures = 0;
  int m_nReadPauses = 0;
  size_t m_nFrames = 0;
  size_t m_nQueued = 0;  // what every out holds
  std::vector<front::TPackage> m_packages;

  std::thread m_thread;  // last: it starts once the rest is set
};

#endif
