// A loopback front that serves many connections at once, each a session of
// its own: one thread polls the listening socket and every connection,
// reads without blocking, and queues what it cannot write at once, so no
// connection (silent, slow to read, or sending garbage) holds up another.
// A frame header it cannot read, or a data frame without a valid package,
// closes that connection only. It answers the client's heartbeat interval
// with heartbeats of its own. Speaks XMP, the compression header and QBNC
// with the test front's own code (FrontCodec.h).
//
// What it received is recorded for tests when asked; the demo executable
// records nothing, so its memory stays flat however long it runs.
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

class CSessionFront {
 public:
  // Called on the front's thread for each package received on a
  // connection; it may send on any connection.
  typedef std::function<void(int connection, const front::TPackage& package)> THandler;
  // Called on the front's thread once a connection has gone.
  typedef std::function<void(int connection)> TClosed;

  // port 0: one the system chooses. record: keep what was received for
  // Packages() and the waits. The handlers are fixed before the thread
  // starts.
  CSessionFront(int port, bool record, THandler handler, TClosed closed);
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
  // false when the connection is gone.
  bool Send(int connection, const std::string& bytes);
  bool SendPackage(int connection, const front::TPackage& package);
  // Closes every connection from the front's side.
  void CloseAll();

  // Bounded waits (milliseconds); false when the time ran out.
  bool WaitForAccepted(int count, int timeout = kWaitMs);
  bool WaitForFrames(size_t count, int timeout = kWaitMs);
  // Connections open now.
  int Open();
  // Every package received, on every connection, in the order read.
  std::vector<front::TPackage> Packages();

 private:
  struct TConnection {
    int fd = -1;
    front::CFrameReader reader;
    std::string out;  // bytes not yet written
    int64_t lastWrite = 0;
    int64_t heartbeatMs = 5000;
    bool closing = false;
  };

  void Run();
  void Accept();
  // False when the connection is to close.
  bool Read(int id, TConnection& connection);
  void Flush(TConnection& connection);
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

  std::mutex m_lock;  // the connections, their queues and the record
  std::condition_variable m_changed;
  std::map<int, std::shared_ptr<TConnection>> m_connections;
  int m_nNextId = 1;
  int m_nAccepted = 0;
  size_t m_nFrames = 0;
  std::vector<front::TPackage> m_packages;

  std::thread m_thread;  // last: it starts once the rest is set
};

#endif
