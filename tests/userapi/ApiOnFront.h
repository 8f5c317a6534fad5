// A user API object made through the factory on a fresh flow directory,
// registered with a test front, with a callback object that records what
// the request tests look at.
#ifndef QBNC_TESTS_USERAPI_APIONFRONT_H
#define QBNC_TESTS_USERAPI_APIONFRONT_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "support/TestFront.h"
#include "support/Deadline.h"
#include "support/ReconnectAtOnce.h"

namespace requesttests {

class CRequestSpi : public ZVKGlobal::CQuarnQbncUserSpi {
 public:
  struct TAuthResult {
    bool hasRecord;
    ZVKGlobal::CQuarnQbncRspAuthenticateField record;
    bool hasInfo;
    ZVKGlobal::CQuarnQbncRspInfoField info;
    int requestId;
    bool isLast;
  };

  // Run on the API thread inside the callbacks, before they are recorded.
  std::function<void(int)> onDisconnected;
  std::function<void()> onAuthenticate;

  void OnFrontConnected() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_nConnected++;
    m_changed.notify_all();
  }
  void OnFrontDisconnected(int reason) override {
    if (onDisconnected) onDisconnected(reason);
    std::lock_guard<std::mutex> guard(m_lock);
    m_reasons.push_back(reason);
    m_changed.notify_all();
  }
  void OnRspAuthenticate(ZVKGlobal::CQuarnQbncRspAuthenticateField* record, ZVKGlobal::CQuarnQbncRspInfoField* info,
                         int requestId, bool isLast) override {
    if (onAuthenticate) onAuthenticate();
    TAuthResult result;
    memset(&result, 0, sizeof(result));
    result.hasRecord = record != nullptr;
    if (record != nullptr) result.record = *record;
    result.hasInfo = info != nullptr;
    if (info != nullptr) result.info = *info;
    result.requestId = requestId;
    result.isLast = isLast;
    std::lock_guard<std::mutex> guard(m_lock);
    m_auth.push_back(result);
    m_changed.notify_all();
  }

  bool WaitConnected(int count, int timeout = kWaitMs) {
    return WaitFor([&] { return m_nConnected >= count; }, timeout);
  }
  bool WaitDisconnected(size_t count, int timeout = kWaitMs) {
    return WaitFor([&] { return m_reasons.size() >= count; }, timeout);
  }
  bool WaitAuth(size_t count, int timeout = kWaitMs) {
    return WaitFor([&] { return m_auth.size() >= count; }, timeout);
  }
  std::vector<TAuthResult> Auth() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_auth;
  }
  int Connected() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_nConnected;
  }

 private:
  bool WaitFor(const std::function<bool()>& done, int timeout) {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeout), done);
  }

  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_nConnected = 0;
  std::vector<int> m_reasons;
  std::vector<TAuthResult> m_auth;
};

// A temporary directory, removed with its files.
class CTempDirectory {
 public:
  CTempDirectory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qbnc-api-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
  }
  ~CTempDirectory() {
    if (m_path.empty()) return;
    DIR* dir = opendir(m_path.c_str());
    if (dir != nullptr) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") unlink((m_path + "/" + name).c_str());
      }
      closedir(dir);
    }
    rmdir(m_path.c_str());
  }
  // With a trailing slash, as the factory wants it.
  std::string Prefix() const { return m_path + "/"; }

 private:
  std::string m_path;
};

// A bare listener on a dotted address, its port chosen by the kernel;
// receiveBuffer, when positive, is set before binding. The socket and the
// front location, or -1.
inline int ListenOn(const char* dotted, std::string* location, int receiveBuffer = 0) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  if (receiveBuffer > 0) setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  inet_pton(AF_INET, dotted, &address.sin_addr);
  socklen_t length = sizeof(address);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener);
    return -1;
  }
  *location = std::string("tcp://") + dotted + ":" + std::to_string(ntohs(address.sin_port));
  return listener;
}

// An API object made by the factory on dir, registered with spi and the
// listener's location, and started; *connection is the accepted socket,
// or -1 when none came within 5 s.
inline ZVKGlobal::CQuarnQbncUserApi* StartOnListener(int listener, const std::string& location,
                                                     const CTempDirectory& dir, CRequestSpi& spi,
                                                     int* connection) {
  ZVKGlobal::CQuarnQbncUserApi* api = ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(dir.Prefix().c_str(), false, false);
  api->RegisterSpi(&spi);
  std::vector<char> text(location.begin(), location.end());
  text.push_back('\0');
  api->RegisterFront(text.data());
  api->Init();
  pollfd waiting = {listener, POLLIN, 0};
  *connection = poll(&waiting, 1, kWaitMs) == 1 ? accept(listener, nullptr, nullptr) : -1;
  return api;
}

// The API object against the front; Start registers and connects it.
class CApiOnFront {
 public:
  // Makes the API object on the flow prefix; the factory's by default.
  typedef std::function<ZVKGlobal::CQuarnQbncUserApi*(const std::string& prefix)> TMaker;

  explicit CApiOnFront(const TMaker& make = TMaker()) {
    api = make ? make(dir.Prefix()) : ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(dir.Prefix().c_str(), false, false);
    ReconnectAtOnce(api);
  }
  ~CApiOnFront() {
    if (api != nullptr) api->Release();
  }
  // Registers the callback object and the front, starts and waits for the
  // first OnFrontConnected and for the front to hold the connection (it
  // has the session's first frame).
  bool Start() {
    api->RegisterSpi(&spi);
    std::string location = front.Location();
    std::vector<char> text(location.begin(), location.end());
    text.push_back('\0');
    api->RegisterFront(text.data());
    api->Init();
    return spi.WaitConnected(1) && front.WaitForFrames(1);
  }

  CTempDirectory dir;
  CTestFront front;
  CRequestSpi spi;
  ZVKGlobal::CQuarnQbncUserApi* api = nullptr;
};

}  // namespace requesttests

#endif
