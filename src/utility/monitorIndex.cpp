/*
 * Keeps a process-wide registry of monitor indexes and reports each one to a probe sink on its own
 * schedule, alongside an event monitor that sends free-text lines to the same sink. Each index
 * constructor registers the index in a shared vector under a recursive mutex, and its destructor
 * removes it. handleOne counts calls down and on every N-th call runs reportDue, which reports the
 * due indexes and sets their next times. init reads the log level and the per-group switches from
 * the configuration and stores the sink. CProbeLogger turns numbers and ratios into text before
 * handing them to SendProbeMessageImpl. The registry and the event monitor are built at fixed
 * static-initialisation priorities.
 */
#include "utility/monitorIndex.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "datastruct/CConfig.h"
#include "utility/Error.h"
#include "utility/Logger.h"
#include "utility/version.h"

namespace {

// An event line is cut to 4095 characters, except a rotation name, which is refused instead of
// cut.
const int kEventBufferSize = 4096;
// Wide enough for any int or double in "%d" or "%lf".
const int kNumberBufferSize = 512;

// This guard serves both the registry mutex and the per-index buffer mutexes: it locks on
// construction and unlocks on scope exit.
class CRegistryLock {
 public:
  CRegistryLock(pthread_mutex_t* mutex) : m_pMutex(mutex) { pthread_mutex_lock(m_pMutex); }
  ~CRegistryLock() { pthread_mutex_unlock(m_pMutex); }

 private:
  pthread_mutex_t* m_pMutex;
};

// Copies a name into a fixed buffer through a format with one "%s". A name
// that does not fit is a programming error, not something to cut.
void FormatName(char* buffer, size_t size, const char* format, const char* name) {
  // The result is checked against size, because a negative return or one at or past size means the
  // name was not copied whole.
  int n = snprintf(buffer, size, format, name);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    FatalDesignError("monitor index name too long", __LINE__, "utility/monitorIndex");
  }
}

bool CopyBounded(char* buffer, size_t size, const char* value) {
  if (value == nullptr) value = "";
  // A value that does not fit with its terminator leaves the buffer as it was and gives false. A
  // null value is stored as empty.
  size_t length = strnlen(value, size);
  if (length >= size) return false;
  memcpy(buffer, value, length + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

CProbeLogger::CProbeLogger() : m_programName(nullptr), m_programId(0) {}

// free releases the name, so a derived class must store it from malloc or strdup.
CProbeLogger::~CProbeLogger() { free(m_programName); }

void CProbeLogger::SendProbeMessage(const char* parameter, const char* value) {
  SendProbeMessageImpl(m_programName != nullptr ? m_programName : "", m_programId, parameter, value);
}

void CProbeLogger::SendProbeMessage(const char* parameter, int value) {
  char text[kNumberBufferSize];
  snprintf(text, sizeof(text), "%d", value);
  SendProbeMessage(parameter, static_cast<const char*>(text));
}

void CProbeLogger::SendProbeMessage(const char* parameter, double value) {
  char text[kNumberBufferSize];
  // "%lf" gives six decimals, so 1.5 is sent as "1.500000".
  snprintf(text, sizeof(text), "%lf", value);
  SendProbeMessage(parameter, static_cast<const char*>(text));
}

void CProbeLogger::SendPercentageProbeMessage(const char* parameter, double ratio) {
  char text[kNumberBufferSize];
  // A ratio of 0.1234 is sent as "12.34%".
  snprintf(text, sizeof(text), "%.2lf%%", ratio * 100);
  SendProbeMessage(parameter, static_cast<const char*>(text));
}

// ---------------------------------------------------------------------------

std::vector<CMonitorIndex*>* CMonitorIndex::m_indexList = nullptr;
// The registry is made on first use, not only by its static set-up, so indexes built by earlier
// static objects still find it.
bool CMonitorIndex::m_inited = false;
pthread_mutex_t CMonitorIndex::m_criticalVar;
std::atomic<CProbeLogger*> CMonitorIndex::m_probeLogger{nullptr};
std::atomic<int> CMonitorIndex::m_logLevel{0};
// The countdown starts at 1, so the first handleOne already reports.
std::atomic<int> CMonitorIndex::m_handleCountWait{1};
std::atomic<int> CMonitorIndex::m_handleCountCheckFrequncy{1};
// Starting at 0 means the first reportDue is never skipped.
time_t CMonitorIndex::m_minNextTime = 0;

void CMonitorIndex::initRegistry() {
  if (m_inited) return;
  // Recursive: an index may be made or dropped from within a report.
  pthread_mutexattr_t attributes;
  // Recursive, because a report may create or destroy an index, and that locks the same mutex
  // again on the same thread.
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_criticalVar, &attributes);
  pthread_mutexattr_destroy(&attributes);
  // Never freed: indexes of other files may leave it during exit.
  m_indexList = new std::vector<CMonitorIndex*>();
  m_inited = true;
}

namespace {

// After the string arena and before the event reporter; the logger is
// built ahead of all of them.
struct TMonitorRegistrySetUp {
  TMonitorRegistrySetUp() { CMonitorIndex::initRegistry(); }
};
// Priority 230 builds the registry after lower-numbered statics and before the event monitor at
// 231.
TMonitorRegistrySetUp g_monitorRegistrySetUp __attribute__((init_priority(230)));

}  // namespace

// A frequency of 0 makes registerIndex refuse, so such an index is never reported.
CMonitorIndex::CMonitorIndex() : m_frequency(0), m_nextTime(0), m_registered(false) {}

// The frequency is clamped to at least 1, which also keeps nextReportTime from dividing by zero.
CMonitorIndex::CMonitorIndex(int frequency) : m_frequency(std::max(frequency, 1)), m_nextTime(0), m_registered(false) {}

CMonitorIndex::~CMonitorIndex() { unregisterIndex(); }

void CMonitorIndex::registerIndex() {
  // Calling this twice is harmless: m_registered keeps the vector free of duplicates.
  if (m_frequency < 1) return;
  initRegistry();
  CRegistryLock guard(&m_criticalVar);
  if (m_registered) return;
  m_indexList->push_back(this);
  m_registered = true;
}

void CMonitorIndex::unregisterIndex() {
  // With no registry yet, there is nothing to leave.
  if (!m_inited) return;
  CRegistryLock guard(&m_criticalVar);
  if (!m_registered) return;
  auto found = std::find(m_indexList->begin(), m_indexList->end(), this);
  if (found != m_indexList->end()) m_indexList->erase(found);
  m_registered = false;
}

time_t CMonitorIndex::getNextTime() const {
  // This lock is needed because reportDue writes m_nextTime under the same mutex.
  CRegistryLock guard(&m_criticalVar);
  return m_nextTime;
}

void CMonitorIndex::setProbeLogger(CProbeLogger* sink) { m_probeLogger.store(sink); }

void CMonitorIndex::setHandleCountCheckFrequncy(int frequency) { m_handleCountCheckFrequncy.store(frequency); }

time_t CMonitorIndex::getMinNextTime() {
  initRegistry();
  CRegistryLock guard(&m_criticalVar);
  return m_minNextTime;
}

int CMonitorIndex::getIndexCount() {
  initRegistry();
  CRegistryLock guard(&m_criticalVar);
  return static_cast<int>(m_indexList->size());
}

time_t CMonitorIndex::nextReportTime(int frequency, time_t now) {
  // Up to a minute, the next time is aligned to a multiple of the frequency: frequency 20 at now =
  // 125 gives 20 * 7 = 140. Longer frequencies just add, so 300 at now = 125 gives 425.
  if (frequency > 60) return now + frequency;
  return static_cast<time_t>(frequency) * (now / frequency + 1);
}

void CMonitorIndex::handleOne() {
  // fetch_sub returns the old count. With a check frequency of 100, the reload below lets 99 calls
  // return here and the 100th go on to report.
  if (m_handleCountWait.fetch_sub(1) - 1 > 0) return;
  m_handleCountWait.store(m_handleCountCheckFrequncy.load());
  // The countdown is reset before the sink check, so calls made without a sink still count.
  if (m_probeLogger.load() == nullptr) return;
  reportDue(time(nullptr));
}

void CMonitorIndex::handleOne(time_t now) {
  if (m_handleCountWait.fetch_sub(1) - 1 > 0) return;
  m_handleCountWait.store(m_handleCountCheckFrequncy.load());
  if (m_probeLogger.load() == nullptr) return;
  reportDue(now);
}

void CMonitorIndex::reportDue(time_t now) {
  initRegistry();
  CRegistryLock guard(&m_criticalVar);
  // Nothing can be due before the earliest next time, so the whole pass is skipped until then.
  if (now < m_minNextTime) return;
  CProbeLogger* sink = m_probeLogger.load();
  // By position: a report may add or drop indexes.
  for (size_t i = 0; i < m_indexList->size(); i++) {
    CMonitorIndex* index = (*m_indexList)[i];
    // A new index has a next time of 0, so it is due on the first pass that reaches it.
    if (index->m_nextTime > now) continue;
    index->report(sink);
    index->m_nextTime = nextReportTime(index->m_frequency, now);
  }
  // The minimum is taken after the pass, so indexes added during it are counted. An empty registry
  // keeps the old minimum.
  if (!m_indexList->empty()) {
    time_t earliest = (*m_indexList)[0]->m_nextTime;
    for (CMonitorIndex* index : *m_indexList) earliest = std::min(earliest, index->m_nextTime);
    m_minNextTime = earliest;
  }
}

// Every index is reported regardless of schedule, and the next times stay unchanged.
void CMonitorIndex::reportAll() {
  CProbeLogger* sink = m_probeLogger.load();
  if (sink == nullptr) return;
  initRegistry();
  CRegistryLock guard(&m_criticalVar);
  for (size_t i = 0; i < m_indexList->size(); i++) (*m_indexList)[i]->report(sink);
}

namespace {

int ParseLogLevel(const char* text) {
  if (strcmp(text, "debug") == 0) return 6;
  if (strcmp(text, "info") == 0) return 5;
  if (strcmp(text, "critical") == 0) return 2;
  if (strcmp(text, "none") == 0) return 0;
  // After an optional sign, a digit must follow. Otherwise the text counts as the most verbose
  // level.
  const char* digits = (text[0] == '-' || text[0] == '+') ? text + 1 : text;
  if (digits[0] < '0' || digits[0] > '9') return 6;
  long value = strtol(text, nullptr, 10);
  // Numbers are clamped to 0..6: "9" gives 6 and "-3" gives 0.
  if (value > 6) return 6;
  if (value < 0) return 0;
  return static_cast<int>(value);
}

struct TSwitchKey {
  const char* key;
  bool* flag;
};

void SetSwitch(CParameterMap* config, const TSwitchKey& entry) {
  const char* value = config->getConfig(entry.key, nullptr);
  // Only "yes" and "no" change a switch. Any other value keeps what the log level set.
  if (strcmp(value, "yes") == 0) *entry.flag = true;
  if (strcmp(value, "no") == 0) *entry.flag = false;
}

}  // namespace

void CMonitorIndex::init(CProbeLogger* sink, CParameterMap* config) {
  const char* levelText = config != nullptr ? config->getConfig("LogLevel", nullptr) : "";
  // Without a level, 6 is stored but the switches keep their current values.
  if (levelText[0] == '\0') {
    m_logLevel.store(6);
  } else {
    int level = ParseLogLevel(levelText);
    // At 6 every group is on. At 5, all but compress and package. From 2 to 4, only the exception
    // groups. Below 2, none.
    bool all = level >= 6;
    bool most = level >= 5;
    bool exceptions = level >= 2;
    UseProcessLog = most;
    UseNetExceptionLog = exceptions;
    UseNetCompressLog = all;
    UseNetPackageLog = all;
    UseNetIOLog = most;
    UseNetConnectLog = most;
    UseNetStatusLog = most;
    UseBizExceptionLog = exceptions;
    UseBizOperationLog = most;
    UseBizStatusLog = most;
    m_logLevel.store(level);
  }
  if (config != nullptr) {
    static const TSwitchKey keys[] = {
        {"UseBizStatusLog", &UseBizStatusLog},     {"UseBizOperationLog", &UseBizOperationLog},
        {"UseBizExceptionLog", &UseBizExceptionLog}, {"UseNetStatusLog", &UseNetStatusLog},
        {"UseNetConnectLog", &UseNetConnectLog},   {"UseNetIOLog", &UseNetIOLog},
        {"UseNetPackageLog", &UseNetPackageLog},   {"UseNetCompressLog", &UseNetCompressLog},
        {"UseNetExceptionLog", &UseNetExceptionLog}, {"UseProcessLog", &UseProcessLog},
    };
    // The per-key switches run after the level, so an explicit "yes" or "no" overrides what the
    // level derived.
    for (const TSwitchKey& entry : keys) SetSwitch(config, entry);
  }
  if (sink != nullptr) {
    m_probeLogger.store(sink);
    // One per process, however often init runs.
    static CBoolMonitorIndex* isActive = new CBoolMonitorIndex("IsActive", 20, true);
    (void)isActive;
  }
}

// ---------------------------------------------------------------------------

CIntMonitorIndex::CIntMonitorIndex(const char* name, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_value(0) {
  registerIndex();
}

// An int value goes through the "%d" form of SendProbeMessage.
void CIntMonitorIndex::report(CProbeLogger* sink) { sink->SendProbeMessage(m_name, getValue()); }

CBoolMonitorIndex::CBoolMonitorIndex(const char* name, int frequency, bool value)
    : CMonitorIndex(frequency), m_name(name), m_value(value) {
  registerIndex();
}

// The flag is sent as 1 or 0.
void CBoolMonitorIndex::report(CProbeLogger* sink) { sink->SendProbeMessage(m_name, getValue() ? 1 : 0); }

CIntTotalMonitorIndex::CIntTotalMonitorIndex(const char* name, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_value(0), m_total(0) {
  FormatName(m_totalName, sizeof(m_totalName), "%sTotal", name);
  registerIndex();
}

void CIntTotalMonitorIndex::report(CProbeLogger* sink) {
  // Taken and reset in one step: an increment made meanwhile belongs to the
  // next period instead of being lost.
  int value = m_value.exchange(0, std::memory_order_relaxed);
  sink->SendProbeMessage(m_name, value);
  int total = m_total.fetch_add(value, std::memory_order_relaxed) + value;
  sink->SendProbeMessage(m_totalName, total);
}

CIntUsageMonitorIndex::CIntUsageMonitorIndex(const char* name, int total, int frequency, const char* usageFormat)
    : CMonitorIndex(frequency), m_name(name), m_value(0), m_total(total) {
  FormatName(m_usageName, sizeof(m_usageName), usageFormat, name);
  registerIndex();
}

void CIntUsageMonitorIndex::report(CProbeLogger* sink) {
  int value = getValue();
  int total = getTotal();
  sink->SendProbeMessage(m_name, value);
  // No total, no ratio to speak of.
  sink->SendPercentageProbeMessage(m_usageName, total != 0 ? static_cast<double>(value) / total : 0.0);
}

CIntPtrMonitorIndex::CIntPtrMonitorIndex(const char* name, int* watched, int total, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_watched(watched), m_total(total) {
  registerIndex();
}

void CIntPtrMonitorIndex::report(CProbeLogger* sink) {
  // A total below 1 sends the raw watched value. Otherwise the ratio is sent: 5 of 20 gives
  // "25.00%".
  if (m_total < 1) {
    sink->SendProbeMessage(m_name, *m_watched);
  } else {
    sink->SendPercentageProbeMessage(m_name, static_cast<double>(*m_watched) / m_total);
  }
}

CPerIntPtrMonitorIndex::CPerIntPtrMonitorIndex(const char* name, int* watched, int frequency)
    : CMonitorIndex(frequency), m_watched(watched), m_previous(0) {
  // FormatName copies the name so that it can be bounded by the fixed buffer.
  FormatName(m_name, sizeof(m_name), "%s", name);
  registerIndex();
}

void CPerIntPtrMonitorIndex::report(CProbeLogger* sink) {
  // Sixteen extra bytes leave room for the longer "Increase" prefix.
  char parameter[sizeof(m_name) + 16];
  int watched = *m_watched;
  snprintf(parameter, sizeof(parameter), "Tatal%s", m_name);
  sink->SendProbeMessage(parameter, watched);
  // The increase counts only growth from a previous value of 1 or more: 40 then 55 gives 15. The
  // first report, or a drop, gives 0.
  int increase = (m_previous >= 1 && m_previous < watched) ? watched - m_previous : 0;
  snprintf(parameter, sizeof(parameter), "Increase%s", m_name);
  sink->SendProbeMessage(parameter, increase);
  m_previous = watched;
}

CStringMonitorIndex::CStringMonitorIndex(const char* name, const char* value, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_value(value) {
  registerIndex();
}

void CStringMonitorIndex::report(CProbeLogger* sink) {
  // Only the pointer is held, so the text it points to must outlive the index.
  const char* value = m_value.load();
  sink->SendProbeMessage(m_name, value != nullptr ? value : "");
}

CStringBufferMonitorIndex::CStringBufferMonitorIndex(const char* name, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_buffer() {
  pthread_mutex_init(&m_lock, nullptr);
  registerIndex();
}

CStringBufferMonitorIndex::~CStringBufferMonitorIndex() {
  unregisterIndex();
  pthread_mutex_destroy(&m_lock);
}

bool CStringBufferMonitorIndex::setValue(const char* value) {
  CRegistryLock guard(&m_lock);
  // A value that is too long returns false and the previous text is still reported.
  return CopyBounded(m_buffer, sizeof(m_buffer), value);
}

void CStringBufferMonitorIndex::report(CProbeLogger* sink) {
  CRegistryLock guard(&m_lock);
  sink->SendProbeMessage(m_name, static_cast<const char*>(m_buffer));
}

// A count of zero or less still allocates one buffer, but m_count of 0 leaves it unreachable.
CStringBufferArrayMonitorIndex::CStringBufferArrayMonitorIndex(const char* name, int count, int frequency)
    : CMonitorIndex(frequency),
      m_name(name),
      m_buffers(new char[count > 0 ? count : 1][kBufferSize]()),
      m_count(count > 0 ? count : 0) {
  pthread_mutex_init(&m_lock, nullptr);
  registerIndex();
}

CStringBufferArrayMonitorIndex::~CStringBufferArrayMonitorIndex() {
  unregisterIndex();
  delete[] m_buffers;
  pthread_mutex_destroy(&m_lock);
}

bool CStringBufferArrayMonitorIndex::setValue(int i, const char* value) {
  // Slots are numbered from 1 to m_count.
  if (i < 1 || i > m_count) return false;
  CRegistryLock guard(&m_lock);
  return CopyBounded(m_buffers[i - 1], kBufferSize, value);
}

void CStringBufferArrayMonitorIndex::report(CProbeLogger* sink) {
  CRegistryLock guard(&m_lock);
  char parameter[kBufferSize];
  // Empty slots are skipped, and each filled one is sent as "<name>.<slot>" with the buffer lock
  // held.
  for (int i = 1; i <= m_count; i++) {
    if (m_buffers[i - 1][0] == '\0') continue;
    snprintf(parameter, sizeof(parameter), "%s.%d", m_name, i);
    sink->SendProbeMessage(parameter, static_cast<const char*>(m_buffers[i - 1]));
  }
}

CFloatMonitorIndex::CFloatMonitorIndex(const char* name, int frequency)
    : CMonitorIndex(frequency), m_name(name), m_value(0.0) {
  registerIndex();
}

void CFloatMonitorIndex::report(CProbeLogger* sink) { sink->SendProbeMessage(m_name, getValue()); }

// ---------------------------------------------------------------------------

CEventMonitor::CEventMonitor(const char* first, const char* second, const char* third)
    : m_first(first), m_second(second), m_third(third) {}

void CEventMonitor::report(int level, const char* type, const char* format, ...) {
  CProbeLogger* sink = m_probeLogger.load();
  if (sink == nullptr) return;
  // Level 7 always passes. Other levels pass up to the stored log level, so level 5 passes when
  // the log level is 5 or 6.
  if (level != 7 && level > m_logLevel.load()) return;
  char text[kEventBufferSize];
  va_list args;
  va_start(args, format);
  if (level == 7) {
    int n = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // A cut archive name would name another place.
    if (n < 0 || n >= static_cast<int>(sizeof(text))) {
      fprintf(stderr, "rotation refused: its name does not fit %d bytes\n", kEventBufferSize);
      return;
    }
    // A null parameter is the sink's rotation command, with the formatted text as the archive
    // name.
    sink->SendProbeMessage(static_cast<const char*>(nullptr), static_cast<const char*>(text));
    return;
  }
  // The line reads "<type> <level> <text>", with any overflow cut at the buffer's end.
  int n = snprintf(text, sizeof(text), "%s %d ", type != nullptr ? type : "", level);
  if (n >= 0 && n < static_cast<int>(sizeof(text))) vsnprintf(text + n, sizeof(text) - n, format, args);
  va_end(args);
  sink->SendProbeMessage("event", static_cast<const char*>(text));
}

void CEventMonitor::sendWords(const char* first, const char* second, const char* third, const char* text) {
  CProbeLogger* sink = m_probeLogger.load();
  if (sink == nullptr) return;
  char line[kEventBufferSize];
  // Words that do not fit are cut silently.
  snprintf(line, sizeof(line), "%s %s %s %s", first, second, third, text);
  sink->SendProbeMessage("event", static_cast<const char*>(line));
}

void CEventMonitor::report(const char* text) { sendWords(m_first, m_second, m_third, text); }

void CEventMonitor::report(const char* first, const char* text) { sendWords(first, m_second, m_third, text); }

void CEventMonitor::report(const char* first, const char* second, const char* third, const char* text) {
  sendWords(first, second, third, text);
}

// Not registered, so it needs nothing of the registry; built right after it.
CEventMonitor stdEventMonitor __attribute__((init_priority(231)));

void showVersion(int argc, char** argv) {
  // Only the exact "-v" as the sole argument prints the version and ends the process with status
  // 0.
  if (argc == 2 && strcmp(argv[1], "-v") == 0) {
    printf("%s version: %s\n", argv[0], version);
    fflush(stdout);
    exit(0);
  }
  // Lives as long as the process reports.
  new CStringMonitorIndex("Version", version, 36000);
}
