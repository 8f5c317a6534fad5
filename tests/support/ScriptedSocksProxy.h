// A SOCKS proxy that follows a script, byte for byte: for each step it
// reads exactly the bytes it expects (recording them) and then sends its
// reply. A step with hold set sends nothing and waits until the client
// gives up; after the last step it records whatever else arrives. Serves
// one connection on 127.0.0.1.
#ifndef QBNC_TESTS_SUPPORT_SCRIPTEDSOCKSPROXY_H
#define QBNC_TESTS_SUPPORT_SCRIPTEDSOCKSPROXY_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TSocksStep {
  size_t expect;      // bytes to read before replying
  std::string reply;  // bytes sent once they came
  bool hold;          // send nothing and keep the connection open
  bool close;         // close the connection after the reply
};

class CScriptedSocksProxy {
 public:
  explicit CScriptedSocksProxy(std::vector<TSocksStep> script);
  ~CScriptedSocksProxy();
  CScriptedSocksProxy(const CScriptedSocksProxy&) = delete;
  CScriptedSocksProxy& operator=(const CScriptedSocksProxy&) = delete;

  int GetPort() const { return m_nPort; }
  // A non-blocking client socket connected to the proxy; -1 on failure.
  int ConnectClient();
  // Every byte received so far.
  std::string Received();
  // Until at least length bytes came in all.
  bool WaitForReceived(size_t length, int timeout = 10000);
  // Until the connection is over, closed by either side.
  bool WaitForClosed(int timeout = 10000);

 private:
  void Run();
  bool ReadSome(int fd, size_t length);

  std::vector<TSocksStep> m_script;
  int m_nListen;
  int m_nPort;
  int m_nWake;
  std::thread m_thread;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::string m_received;
  bool m_bClosed;
};

#endif
