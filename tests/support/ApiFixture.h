// A user API object made through the exported factory, on a fresh flow
// directory, connected to an in-process test front, with a callback object
// that records what it is told.
#ifndef QBNC_TESTS_SUPPORT_APIFIXTURE_H
#define QBNC_TESTS_SUPPORT_APIFIXTURE_H

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "QuarnQbncUserApi.h"
#include "datastruct/FieldDescribe.h"
#include "support/TestFront.h"
#include "support/Deadline.h"

namespace front {
// A record encoded with the library's descriptor, as one field.
std::string RecordField(const CFieldDescribe& describe, const void* record);
}  // namespace front

// Records the session callbacks as texts ("OnFrontConnected",
// "OnFrontDisconnected 4097", "OnHeartBeatWarning 61"); derived callback
// objects record more through Record.
class CRecordingSpi : public ZVKGlobal::CQuarnQbncUserSpi {
 public:
  void OnFrontConnected() override { Record("OnFrontConnected"); }
  void OnFrontDisconnected(int reason) override { Record("OnFrontDisconnected " + std::to_string(reason)); }
  void OnHeartBeatWarning(int timeLapse) override { Record("OnHeartBeatWarning " + std::to_string(timeLapse)); }

  void Record(const std::string& event);
  std::vector<std::string> Events();
  size_t Count(const std::string& event);
  void Clear();
  // Until event has been recorded count times; false when the time ran out.
  bool WaitFor(const std::string& event, size_t count = 1, int timeout = kWaitMs);
  // Until done() holds, checked after every recorded event.
  bool WaitUntil(const std::function<bool()>& done, int timeout = kWaitMs);

 private:
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

class CApiFixture {
 public:
  // A fresh flow directory; the front listens.
  CApiFixture();
  // Releases the API object if the test has not, then removes the
  // directory.
  ~CApiFixture();
  CApiFixture(const CApiFixture&) = delete;
  CApiFixture& operator=(const CApiFixture&) = delete;

  // The flow path given to the factory: the directory with its slash.
  std::string FlowPath() const { return m_strDirectory + "/"; }
  std::string FilePath(const std::string& name) const { return FlowPath() + name; }
  // The bytes of a file of the flow directory; empty when it is missing.
  std::string ReadFile(const std::string& name) const;

  // Creates the API object, registers the callback object (spi, or the
  // fixture's own when null) and the front. Releases one made before.
  // useUdp asks for the UDP market-data receiver, with useMulticast for the
  // multicast one.
  ZVKGlobal::CQuarnQbncUserApi* Create(ZVKGlobal::CQuarnQbncUserSpi* spi = nullptr, bool useUdp = false,
                                       bool useMulticast = false);
  // Init, then waits for OnFrontConnected of the fixture's callback object
  // and for the front to hold the connection.
  bool Start(int timeout = kWaitMs);
  // After a loss: waits for the count-th OnFrontConnected and the count-th
  // connection the front accepted since it started.
  bool WaitForReconnect(size_t count, int timeout = kWaitMs);
  // Create and Start.
  bool Connect(int timeout = kWaitMs);
  void Release();

  CTestFront front;
  // Registered in place of the front's own location when set (a TLS relay
  // or a proxy in front of it).
  std::string location;
  CRecordingSpi spi;
  ZVKGlobal::CQuarnQbncUserApi* api = nullptr;

 private:
  std::string m_strDirectory;
};

#endif
