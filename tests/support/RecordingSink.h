// A probe sink that records every message, and a configuration held in a
// plain list, for the monitoring and configuration tests.
#ifndef QBNC_TESTS_SUPPORT_RECORDINGSINK_H
#define QBNC_TESTS_SUPPORT_RECORDINGSINK_H

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "datastruct/CConfig.h"
#include "utility/Logger.h"
#include "utility/monitorIndex.h"

// One probe message as recorded, compared field by field so a test can match a whole list against
// expected values built with Message and Rotation.
struct TProbeMessage {
  bool rotation;  // sent with a NULL parameter name
  std::string parameter;
  std::string value;
  bool operator==(const TProbeMessage& other) const {
    return rotation == other.rotation && parameter == other.parameter && value == other.value;
  }
};

inline TProbeMessage Message(const std::string& parameter, const std::string& value) {
  return TProbeMessage{false, parameter, value};
}
// A rotation carries an empty parameter, the same one SendProbeMessageImpl stores for a null name.
inline TProbeMessage Rotation(const std::string& value) { return TProbeMessage{true, "", value}; }

class CRecordingSink : public CProbeLogger {
 public:
  std::vector<TProbeMessage> Messages() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
  }
  // Only the messages whose parameter starts with prefix.
  std::vector<TProbeMessage> MessagesFor(const std::string& prefix) {
    // Filters a copy taken under the lock, so the sink keeps recording meanwhile; an empty prefix
    // selects every message.
    std::vector<TProbeMessage> chosen;
    for (const TProbeMessage& m : Messages()) {
      if (m.parameter.compare(0, prefix.size(), prefix) == 0) chosen.push_back(m);
    }
    return chosen;
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.clear();
  }

 protected:
  void SendProbeMessageImpl(const char*, int, const char* parameter, const char* value) override {
    std::lock_guard<std::mutex> guard(m_lock);
    // A null parameter is stored as the empty string with rotation set, so it does not compare
    // equal to a message whose name is really empty.
    m_messages.push_back(TProbeMessage{parameter == nullptr, parameter != nullptr ? parameter : "", value});
  }

 private:
  std::mutex m_lock;
  std::vector<TProbeMessage> m_messages;
};

// Installs a sink, a log level and keeps the log switches for the
// lifetime of a test, restoring all of them after.
class CInstalledSink : public CRecordingSink {
 public:
  // The previous sink, level and switches are read before this sink is installed, and the
  // destructor puts them back, so a sink made inside another's lifetime hands back to the outer
  // one when it ends.
  explicit CInstalledSink(int logLevel = 6)
      : m_previousSink(CMonitorIndex::getProbeLogger()), m_previousLevel(CMonitorIndex::getLogLevel()) {
    for (size_t i = 0; i < kSwitchCount; i++) m_switches[i] = *Switches()[i];
    CMonitorIndex::setProbeLogger(this);
    CMonitorIndex::setLogLevel(logLevel);
  }
  ~CInstalledSink() override {
    CMonitorIndex::setProbeLogger(m_previousSink);
    CMonitorIndex::setLogLevel(m_previousLevel);
    for (size_t i = 0; i < kSwitchCount; i++) *Switches()[i] = m_switches[i];
  }

 private:
  // Must equal the ten switches listed in Switches, since the copy loops use it as their bound.
  static const size_t kSwitchCount = 10;
  // The pointers live in a function-local static, so the list is built once and the constructor
  // and destructor walk the same switches in the same order.
  static bool** Switches() {
    static bool* switches[kSwitchCount] = {&UseProcessLog,      &UseNetExceptionLog, &UseNetCompressLog, &UseNetPackageLog,
                                           &UseNetIOLog,        &UseNetConnectLog,   &UseNetStatusLog,   &UseBizExceptionLog,
                                           &UseBizOperationLog, &UseBizStatusLog};
    return switches;
  }
  CProbeLogger* m_previousSink;
  int m_previousLevel;
  bool m_switches[kSwitchCount];
};

class CListConfig : public CParameterMap {
 public:
  CListConfig(std::vector<std::pair<std::string, std::string>> items) : m_items(std::move(items)) {}
  // The first pair with a matching name wins. A name not listed gives an empty string, not null,
  // and the returned pointer stays valid while the object lives. The int* argument is not used.
  const char* getConfig(const char* name, int* = nullptr) override {
    for (const auto& item : m_items) {
      if (item.first == name) return item.second.c_str();
    }
    return "";
  }

 private:
  std::vector<std::pair<std::string, std::string>> m_items;
};

#endif
