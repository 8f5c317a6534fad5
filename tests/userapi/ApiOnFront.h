// A user API object made through the factory on a fresh flow directory,
// registered with a test front, with a callback object that records what
// the request tests look at.
#ifndef QBNC_TESTS_USERAPI_APIONFRONT_H
#define QBNC_TESTS_USERAPI_APIONFRONT_H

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

  bool WaitConnected(int count, int timeout = 10000) {
    return WaitFor([&] { return m_nConnected >= count; }, timeout);
  }
  bool WaitDisconnected(size_t count, int timeout = 10000) {
    return WaitFor([&] { return m_reasons.size() >= count; }, timeout);
  }
  bool WaitAuth(size_t count, int timeout = 10000) {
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

// The API object against the front; Start registers and connects it.
class CApiOnFront {
 public:
  // Makes the API object on the flow prefix; the factory's by default.
  typedef std::function<ZVKGlobal::CQuarnQbncUserApi*(const std::string& prefix)> TMaker;

  explicit CApiOnFront(const TMaker& make = TMaker()) {
    api = make ? make(dir.Prefix()) : ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(dir.Prefix().c_str(), false, false);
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
