// A front that accepts every connection and drops it at once, after
// writing an optional answer (a load balancer with nothing behind it, a
// server that answers with an error page). It counts the connections and
// when each came.
#ifndef QBNC_TESTS_SUPPORT_DROPPINGFRONT_H
#define QBNC_TESTS_SUPPORT_DROPPINGFRONT_H

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Loopback.h"

class CDroppingFront {
 public:
  typedef std::chrono::steady_clock Clock;

  explicit CDroppingFront(const std::string& answer = std::string()) : m_answer(answer) {
    m_nSocket = ListenLoopback(64, &m_nPort);
    m_thread = std::thread([this] { Serve(); });
  }
  ~CDroppingFront() {
    m_bStop = true;
    m_thread.join();
    close(m_nSocket);
  }
  int GetPort() const { return m_nPort; }
  std::string Location() const { return "tcp://127.0.0.1:" + std::to_string(m_nPort); }
  std::vector<Clock::time_point> Accepted() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_accepted;
  }
  // For a watch shorter than two pass intervals (5 s): at most two
  // connections, and two only a pass interval apart (less a margin for the
  // timer's clock).
  ::testing::AssertionResult ConnectedOnceAPassInterval() {
    std::vector<Clock::time_point> accepted = Accepted();
    if (accepted.size() > 2) return ::testing::AssertionFailure() << accepted.size() << " connections";
    if (accepted.size() == 2) {
      long long gap = std::chrono::duration_cast<std::chrono::milliseconds>(accepted[1] - accepted[0]).count();
      if (gap < 4800) return ::testing::AssertionFailure() << "two connections " << gap << " ms apart";
    }
    return ::testing::AssertionSuccess();
  }

 private:
  void Serve() {
    while (!m_bStop) {
      struct pollfd wait = {m_nSocket, POLLIN, 0};
      if (poll(&wait, 1, 20) != 1) continue;
      int fd = accept(m_nSocket, nullptr, nullptr);
      if (fd < 0) continue;
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_accepted.push_back(Clock::now());
      }
      if (!m_answer.empty()) WriteAll(fd, m_answer.data(), m_answer.size());
      close(fd);
    }
  }

  std::string m_answer;
  int m_nSocket;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::mutex m_lock;
  std::vector<Clock::time_point> m_accepted;
  std::thread m_thread;
};

#endif
