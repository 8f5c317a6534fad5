// A scripted UDP peer on 127.0.0.1 for the peer-to-peer UDP tests: records
// every datagram it receives with its source, can answer through a handler
// on its own thread, and sends whatever a test asks for, to the last source
// or from a second, foreign socket.
#ifndef QBNC_TESTS_SUPPORT_UDPPEER_H
#define QBNC_TESTS_SUPPORT_UDPPEER_H

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CUdpPeer {
 public:
  struct TDatagram {
    std::string bytes;
    int sourcePort;
  };
  // Called on the peer's thread after the datagram is recorded; may send.
  typedef std::function<void(CUdpPeer& peer, const TDatagram& datagram)> THandler;

  // Port 0 takes any free port. IsBound() tells whether the bind worked.
  explicit CUdpPeer(int port = 0);
  ~CUdpPeer();
  CUdpPeer(const CUdpPeer&) = delete;
  CUdpPeer& operator=(const CUdpPeer&) = delete;

  bool IsBound() const { return m_nSocket >= 0; }
  int GetPort() const { return m_nPort; }
  // "udpp://127.0.0.1:<port>"
  std::string Location() const;

  void SetHandler(THandler handler);
  // To the source of the last datagram received; false before any.
  bool Reply(const std::string& bytes);
  bool SendTo(int port, const std::string& bytes);
  // From another socket (another source port) to the last source.
  bool SendFromForeign(const std::string& bytes);

  bool WaitForDatagrams(size_t count, int timeout = 5000);
  bool WaitUntil(const std::function<bool()>& done, int timeout = 5000);
  std::vector<TDatagram> Datagrams();
  size_t Count(const std::string& bytes);
  // Datagrams with these bytes from this source port.
  size_t CountFrom(int sourcePort, const std::string& bytes);
  int LastSourcePort();
  void ClearRecord();

 private:
  void Run();

  int m_nSocket;
  int m_nForeign;
  int m_nPort;
  std::atomic<bool> m_bStop;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<TDatagram> m_datagrams;
  int m_nLastSource;
  THandler m_handler;
  std::thread m_thread;
};

#endif
