// Monitoring: named values (probe messages) sent to one process-wide sink.
// Periodic indexes report themselves on a timetable driven by handleOne;
// the event reporter sends one-off event lines. Without a sink every
// report is dropped at once.
#ifndef QBNC_UTILITY_MONITORINDEX_H
#define QBNC_UTILITY_MONITORINDEX_H

#include <pthread.h>

#include <atomic>
#include <ctime>
#include <vector>

class CParameterMap;

// A sink of probe messages: a parameter name and a value text. A NULL
// parameter name is a command to rotate, the value naming the archive.
class CProbeLogger {
 public:
  CProbeLogger();
  virtual ~CProbeLogger();
  CProbeLogger(const CProbeLogger&) = delete;
  CProbeLogger& operator=(const CProbeLogger&) = delete;

  void SendProbeMessage(const char* parameter, const char* value);
  void SendProbeMessage(const char* parameter, int value);
  void SendProbeMessage(const char* parameter, double value);
  // "%.2lf%%" of ratio * 100.
  void SendPercentageProbeMessage(const char* parameter, double ratio);

  const char* GetProgramName() const { return m_programName; }
  int GetProgramId() const { return m_programId; }

 protected:
  virtual void SendProbeMessageImpl(const char* program, int programId, const char* parameter,
                                    const char* value) = 0;

  char* m_programName;  // owned copy, NULL until a subclass sets it
  int m_programId;
};

class IMonitorIndex {
 public:
  virtual void report(CProbeLogger* sink) = 0;
  virtual ~IMonitorIndex() {}
};

// A periodic index is registered once it is built and leaves the registry
// before it is torn down. The registry is walked and changed under one
// lock, so indexes may come and go on any thread.
class CMonitorIndex : public IMonitorIndex {
 public:
  // Not registered: reports only when asked directly.
  CMonitorIndex();
  // Frequency in seconds, at least 1. Due at once once registered.
  explicit CMonitorIndex(int frequency);
  ~CMonitorIndex() override;
  CMonitorIndex(const CMonitorIndex&) = delete;
  CMonitorIndex& operator=(const CMonitorIndex&) = delete;

  int getFrequency() const { return m_frequency; }
  time_t getNextTime() const;

  static void setProbeLogger(CProbeLogger* sink);
  static CProbeLogger* getProbeLogger() { return m_probeLogger.load(); }
  static void setHandleCountCheckFrequncy(int frequency);
  // Log level and the ten log switches from the configuration (NULL reads
  // as an empty one), then the sink when one is given.
  static void init(CProbeLogger* sink, CParameterMap* config);
  // Called often by an owner's loop: reports every due index.
  static void handleOne();
  // The same with the clock given.
  static void handleOne(time_t now);
  // Every registered index, in registration order, regardless of time.
  static void reportAll();
  static int getLogLevel() { return m_logLevel.load(); }
  static void setLogLevel(int level) { m_logLevel.store(level); }
  static time_t getMinNextTime();
  // Index registry set-up; runs at load and on first use, whichever is
  // first.
  static void initRegistry();
  // Registered indexes; for inspection.
  static int getIndexCount();

  // When an index of this frequency reported at now reports next:
  // periods above a minute count from now, shorter ones fall on round
  // clock times.
  static time_t nextReportTime(int frequency, time_t now);

 protected:
  // A periodic index calls registerIndex last in its constructor and
  // unregisterIndex first in its destructor: a report on another thread
  // must never reach a half-built or half-destroyed index.
  void registerIndex();
  void unregisterIndex();

 private:
  static void reportDue(time_t now);

 protected:
  static std::atomic<CProbeLogger*> m_probeLogger;
  static std::atomic<int> m_logLevel;

 private:
  int m_frequency;
  time_t m_nextTime;  // guarded by m_criticalVar
  bool m_registered;

  static std::vector<CMonitorIndex*>* m_indexList;
  static bool m_inited;
  static pthread_mutex_t m_criticalVar;
  static std::atomic<int> m_handleCountWait;
  static std::atomic<int> m_handleCountCheckFrequncy;
  static time_t m_minNextTime;  // guarded by m_criticalVar
};

class CIntMonitorIndex : public CMonitorIndex {
 public:
  CIntMonitorIndex(const char* name, int frequency);
  ~CIntMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void setValue(int value) { m_value.store(value, std::memory_order_relaxed); }
  void incValue(int delta = 1) { m_value.fetch_add(delta, std::memory_order_relaxed); }
  int getValue() const { return m_value.load(std::memory_order_relaxed); }

 private:
  const char* m_name;
  std::atomic<int> m_value;
};

class CBoolMonitorIndex : public CMonitorIndex {
 public:
  CBoolMonitorIndex(const char* name, int frequency, bool value = false);
  ~CBoolMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void setValue(bool value) { m_value.store(value, std::memory_order_relaxed); }
  bool getValue() const { return m_value.load(std::memory_order_relaxed); }

 private:
  const char* m_name;
  std::atomic<bool> m_value;
};

// Reports the value of the period, adds it to a running total reported
// under "<name>Total", and starts the next period at 0.
class CIntTotalMonitorIndex : public CMonitorIndex {
 public:
  CIntTotalMonitorIndex(const char* name, int frequency);
  ~CIntTotalMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void incValue(int delta = 1) { m_value.fetch_add(delta, std::memory_order_relaxed); }
  int getValue() const { return m_value.load(std::memory_order_relaxed); }
  int getTotal() const { return m_total.load(std::memory_order_relaxed); }

 private:
  const char* m_name;
  char m_totalName[100];
  std::atomic<int> m_value;
  std::atomic<int> m_total;
};

// The value, and value / total as a percentage under the usage name.
class CIntUsageMonitorIndex : public CMonitorIndex {
 public:
  // usageFormat: "%s" in it stands for the name.
  CIntUsageMonitorIndex(const char* name, int total, int frequency, const char* usageFormat = "%sUsage");
  ~CIntUsageMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void setValue(int value) { m_value.store(value, std::memory_order_relaxed); }
  void incValue(int delta = 1) { m_value.fetch_add(delta, std::memory_order_relaxed); }
  void decValue(int delta = 1) { m_value.fetch_sub(delta, std::memory_order_relaxed); }
  int getValue() const { return m_value.load(std::memory_order_relaxed); }
  void setTotal(int total) { m_total.store(total, std::memory_order_relaxed); }
  int getTotal() const { return m_total.load(std::memory_order_relaxed); }
  const char* getUsageName() const { return m_usageName; }

 private:
  const char* m_name;
  char m_usageName[100];
  std::atomic<int> m_value;
  std::atomic<int> m_total;
};

// Watches an int the owner keeps: total < 1 reports it as it is, else as
// a percentage of total.
class CIntPtrMonitorIndex : public CMonitorIndex {
 public:
  CIntPtrMonitorIndex(const char* name, int* watched, int total, int frequency);
  ~CIntPtrMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;

 private:
  const char* m_name;
  int* m_watched;
  int m_total;
};

// Watches a growing int: "Tatal<name>" with its value and
// "Increase<name>" with the growth since the last report.
class CPerIntPtrMonitorIndex : public CMonitorIndex {
 public:
  CPerIntPtrMonitorIndex(const char* name, int* watched, int frequency);
  ~CPerIntPtrMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;

 private:
  char m_name[104];
  int* m_watched;
  int m_previous;
};

// A text the owner keeps (not copied).
class CStringMonitorIndex : public CMonitorIndex {
 public:
  CStringMonitorIndex(const char* name, const char* value, int frequency);
  ~CStringMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void setValue(const char* value) { m_value.store(value); }

 private:
  const char* m_name;
  std::atomic<const char*> m_value;
};

// A text copied into the index. Writers and the reporter take the index's
// lock, as they may be on different threads.
class CStringBufferMonitorIndex : public CMonitorIndex {
 public:
  static const int kBufferSize = 256;
  CStringBufferMonitorIndex(const char* name, int frequency);
  ~CStringBufferMonitorIndex() override;
  void report(CProbeLogger* sink) override;
  // False, and the text left as it was, when value does not fit.
  bool setValue(const char* value);

 private:
  const char* m_name;
  char m_buffer[kBufferSize];
  pthread_mutex_t m_lock;
};

// count texts, reported as "<name>.<i>" for i = 1 .. count when not empty.
class CStringBufferArrayMonitorIndex : public CMonitorIndex {
 public:
  static const int kBufferSize = 256;
  CStringBufferArrayMonitorIndex(const char* name, int count, int frequency);
  ~CStringBufferArrayMonitorIndex() override;
  void report(CProbeLogger* sink) override;
  // i from 1 to count; false when out of range or the value does not fit.
  bool setValue(int i, const char* value);

 private:
  const char* m_name;
  char (*m_buffers)[kBufferSize];
  int m_count;
  pthread_mutex_t m_lock;
};

class CFloatMonitorIndex : public CMonitorIndex {
 public:
  CFloatMonitorIndex(const char* name, int frequency);
  ~CFloatMonitorIndex() override { unregisterIndex(); }
  void report(CProbeLogger* sink) override;
  void setValue(double value) { m_value.store(value, std::memory_order_relaxed); }
  double getValue() const { return m_value.load(std::memory_order_relaxed); }

 private:
  const char* m_name;
  std::atomic<double> m_value;
};

// One-off event lines. Not registered.
class CEventMonitor : public CMonitorIndex {
 public:
  // Texts are not copied.
  CEventMonitor(const char* first = "", const char* second = "", const char* third = "");

  // Level 7 asks the sink to rotate, named by the formatted text; any other
  // level at or below the log level sends "<type> <level> <text>" as
  // "event". Texts are formatted into 4096 bytes: a longer event text is
  // cut there, a longer rotation text is dropped.
  void report(int level, const char* type, const char* format, ...) __attribute__((format(printf, 4, 5)));
  // The four words, the monitor's own where not given, as "event".
  void report(const char* text);
  void report(const char* first, const char* text);
  void report(const char* first, const char* second, const char* third, const char* text);
  void report(CProbeLogger*) override {}

 private:
  void sendWords(const char* first, const char* second, const char* third, const char* text);

  const char* m_first;
  const char* m_second;
  const char* m_third;
};

// The process-wide event reporter.
extern CEventMonitor stdEventMonitor;

// With exactly the argument "-v": prints "<argv0> version: <version>" and
// ends the process with status 0. Otherwise registers the "Version" index.
void showVersion(int argc, char** argv);

#endif
