// A name server that takes every query and never answers, as during an
// outage: each look-up of a name then lasts the resolver's whole time-out.
// Only for a child process made for the purpose (RunInChild): it enters a
// network and mount namespace of its own, which cannot be left again, so
// no query ever leaves the machine.
#ifndef QBNC_TESTS_SUPPORT_SILENTRESOLVER_H
#define QBNC_TESTS_SUPPORT_SILENTRESOLVER_H

#include <string>
#include <vector>

class CSilentResolver {
 public:
  CSilentResolver();
  ~CSilentResolver();
  CSilentResolver(const CSilentResolver&) = delete;
  CSilentResolver& operator=(const CSilentResolver&) = delete;

  // Enters the namespaces, brings the loopback up, listens on 127.0.0.1
  // port 53 and mounts, over the system's, a resolv.conf naming it with one
  // attempt of timeoutSeconds and an nsswitch.conf that asks the hosts
  // file, then it. False with a reason when any of it cannot be made.
  bool Enter(int timeoutSeconds, std::string* why);

  // Waits at most timeoutMs until count queries have come in all.
  bool WaitForQueries(size_t count, int timeoutMs);
  // The names asked so far, in order. A look-up that has returned has its
  // query here: loopback delivers it within the sender's call.
  std::vector<std::string> Names();

 private:
  // Takes every query waiting, without blocking.
  void Drain();

  int m_nSocket;
  std::vector<std::string> m_names;
};

#endif
