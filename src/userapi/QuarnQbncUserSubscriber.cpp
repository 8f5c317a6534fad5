/*
 * A subscriber for one sequence series accepts only the package numbered one past its flow's
 * count, hands it to the API's response dispatch, and then appends it to the flow. That makes the
 * flow's count both the next expected number and its resume point. For series 1 and 4 it also
 * rations queries: AddOneToFlow checks a queue of admission times and a per-second counter. In
 * series 4, each package whose Chain is 'L' frees the oldest admission. m_lock guards the sequence
 * check and the admission state, but never the dispatch.
 */
#include "userapi/QuarnQbncUserSubscriber.h"

#include <atomic>

#include "userapi/QuarnQbncUserApiImplBase.h"

namespace ZVKGlobal {

namespace {
time_t SystemClock() { return time(nullptr); }
// Shared by every subscriber; atomic so that SetClock can swap it while admissions read it.
std::atomic<CQuarnQbncUserSubscriber::TClock> g_clock(&SystemClock);
}  // namespace

CQuarnQbncUserSubscriber::CQuarnQbncUserSubscriber(CQuarnQbncUserApiImplBase* api, CFlow* flow,
                                                   unsigned short series)
    : m_pApi(api),
      m_pFlow(flow),
      m_nSequenceSeries(series),
      m_nResumeType(QUARN_RESUME_FROM_RECEIVED),
      m_nMaxOutstanding(kDefaultLimit),
      m_nMaxPerSecond(kDefaultLimit),
      m_nCurrentSecond(0),
      m_nCountInSecond(0) {
  // Only the series that AddOneToFlow rations get their admission state reset.
  if (series == 1 || series == 4) CleanControl();
}

CQuarnQbncUserSubscriber::~CQuarnQbncUserSubscriber() {}

void CQuarnQbncUserSubscriber::SetCommPhaseNo(unsigned short phase) {
  if (m_pFlow != nullptr) m_pFlow->SetCommPhaseNo(phase);
}

// With no flow the count stays 0, so only sequence number 1 is ever accepted.
int CQuarnQbncUserSubscriber::GetReceivedCount() { return m_pFlow != nullptr ? m_pFlow->GetCount() : 0; }

int CQuarnQbncUserSubscriber::HandleMessage(CQBNCPackage* package) {
  {
    CLockGuard<CMutex> guard(m_lock);
    int count = GetReceivedCount();
    // If the flow holds 41 packages, only number 42 passes; any other returns -1 with no dispatch
    // and no count.
    if (package->m_QBNCHeader.SequenceNumber != static_cast<unsigned int>(count) + 1) return -1;
    // The freed slot is the oldest admission, whichever query the package answers.
    if (m_nSequenceSeries == 4 && package->m_QBNCHeader.Chain == 'L' && !m_outstanding.empty()) {
      m_outstanding.pop_front();
    }
  }
  // Outside the lock: a callback may make a query, whose admission takes it.
  m_pApi->HandleResponse(package, m_nSequenceSeries);
  // Counted after the callback, so during it the count is still the one
  // before this package.
  if (m_pFlow != nullptr) {
    package->Push(QBNCHLEN);
    m_pFlow->Append(package->Address(), package->Length());
    package->Pop(QBNCHLEN);
  }
  return 0;
}

int CQuarnQbncUserSubscriber::AddOneToFlow() {
  // Other series are always admitted and leave no trace.
  if (m_nSequenceSeries != 1 && m_nSequenceSeries != 4) return 0;
  CLockGuard<CMutex> guard(m_lock);
  time_t now = g_clock.load()();
  if (m_outstanding.size() >= m_nMaxOutstanding) {
    // Series 1 refuses when full. Series 4 instead drops an admission older than kOutstandingAge:
    // with a limit of 2 and admissions at 100 and 105, now 131 gives 31 > 30, so it pops and goes
    // on, while now 130 returns -2.
    if (m_nSequenceSeries == 1 || now - m_outstanding.front() <= kOutstandingAge) return -2;
    m_outstanding.pop_front();
  }
  // With a limit of 3 per second, a fourth call in the same second returns -3, after any stale pop
  // above has already happened; a new second restarts the count at 1.
  if (now == m_nCurrentSecond) {
    if (static_cast<unsigned int>(m_nCountInSecond) >= m_nMaxPerSecond) return -3;
    m_nCountInSecond++;
  } else {
    m_nCurrentSecond = now;
    m_nCountInSecond = 1;
  }
  m_outstanding.push_back(now);
  return 0;
}

// The limits set by SetQueryLimits stay.
int CQuarnQbncUserSubscriber::CleanControl() {
  CLockGuard<CMutex> guard(m_lock);
  m_outstanding.clear();
  m_nCountInSecond = 0;
  m_nCurrentSecond = 0;
  return 0;
}

// Truncating to count makes count + 1 the next sequence number HandleMessage accepts.
bool CQuarnQbncUserSubscriber::MoveTo(int count) { return m_pFlow != nullptr && m_pFlow->Truncate(count); }

void CQuarnQbncUserSubscriber::SetQueryLimits(unsigned int maxOutstanding, unsigned int maxPerSecond) {
  CLockGuard<CMutex> guard(m_lock);
  m_nMaxOutstanding = maxOutstanding;
  m_nMaxPerSecond = maxPerSecond;
}

// Null restores the wall clock; the change applies to every subscriber.
void CQuarnQbncUserSubscriber::SetClock(TClock clock) { g_clock.store(clock != nullptr ? clock : &SystemClock); }

}  // namespace ZVKGlobal
