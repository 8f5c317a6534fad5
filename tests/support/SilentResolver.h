// A name server that takes every query and never answers, as during an
// outage: each look-up of a name then lasts the resolver's whole time-out.
// Names with a chosen prefix may instead be answered at once as unknown.
// Only for a child process made for the purpose (RunInChild): it enters a
// network, mount and host-name namespace of its own, which cannot be left
// again, so no query ever leaves the machine.
#ifndef QBNC_TESTS_SUPPORT_SILENTRESOLVER_H
#define QBNC_TESTS_SUPPORT_SILENTRESOLVER_H

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSilentResolver {
 public:
  struct TQuery {
    std::string name;
    std::chrono::steady_clock::time_point at;
  };

  // Names that start with refusedPrefix (none when empty) are answered at
  // once: no such name.
  explicit CSilentResolver(const std::string& refusedPrefix = "");
  ~CSilentResolver();
  CSilentResolver(const CSilentResolver&) = delete;
  CSilentResolver& operator=(const CSilentResolver&) = delete;

  // Enters the namespaces, brings the loopback up, listens on 127.0.0.1
  // port 53 and mounts, over the system's, a resolv.conf naming it with one
  // attempt of timeoutSeconds and an nsswitch.conf that asks the hosts
  // file, then it. The host name has no domain, so no search domain adds
  // queries. False with a reason when any of it cannot be made.
  bool Enter(int timeoutSeconds, std::string* why);

  // Waits at most timeoutMs until count queries have come in all.
  bool WaitForQueries(size_t count, int timeoutMs);
  // The queries so far, in order. A look-up that has returned has its
  // query here: loopback delivers it within the sender's call.
  std::vector<TQuery> Queries();

 private:
  void Serve();
  // Takes every query waiting, without blocking; under m_lock.
  void TakeQueries();

  std::string m_refusedPrefix;
  int m_nSocket;
  int m_nStopFd;
  std::thread m_server;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<TQuery> m_queries;
};

#endif
