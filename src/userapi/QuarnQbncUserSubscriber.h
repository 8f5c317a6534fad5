// The engine's receiver of one sequence series: it takes the next package
// in sequence, hands it to the response dispatch and counts it in the
// series' counting flow, whose count is the resume point of the next login.
// The subscriber of the query series also admits or refuses queries.
#ifndef QBNC_USERAPI_QUARNQBNCUSERSUBSCRIBER_H
#define QBNC_USERAPI_QUARNQBNCUSERSUBSCRIBER_H

#include <ctime>
#include <deque>

#include "QuarnQbncUserApi.h"
#include "datastruct/Flow.h"
#include "event/Mutex.h"
#include "qbncprotocol/QBNCProtocol.h"

namespace ZVKGlobal {

class CQuarnQbncUserApiImplBase;

class CQuarnQbncUserSubscriber : public CQBNCSubscriber {
 public:
  static constexpr unsigned int kDefaultLimit = 2147483647u;
  // Seconds after which an unanswered query stops counting (query series).
  static constexpr int kOutstandingAge = 30;

  CQuarnQbncUserSubscriber(CQuarnQbncUserApiImplBase* api, CFlow* flow, unsigned short series);
  ~CQuarnQbncUserSubscriber() override;

  void SetCommPhaseNo(unsigned short phase) override;
  unsigned short GetSequenceSeries() override { return m_nSequenceSeries; }
  int GetReceivedCount() override;
  // The next package of the series: dispatched, then counted.
  int HandleMessage(CQBNCPackage* package) override;

  // Admission of one query: 0, -2 (too many unanswered) or -3 (too many
  // in the current second).
  int AddOneToFlow();
  int CleanControl();
  QUARN_TE_RESUME_TYPE GetResumeType() const { return m_nResumeType; }
  void SetResumeType(QUARN_TE_RESUME_TYPE type) { m_nResumeType = type; }
  bool MoveTo(int count);
  CFlow* GetFlow() const { return m_pFlow; }

  // Test seams: the query limits, and the clock admission reads.
  void SetQueryLimits(unsigned int maxOutstanding, unsigned int maxPerSecond);
  typedef time_t (*TClock)();
  static void SetClock(TClock clock);

 private:
  CQuarnQbncUserApiImplBase* m_pApi;
  CFlow* m_pFlow;  // not owned
  unsigned short m_nSequenceSeries;
  QUARN_TE_RESUME_TYPE m_nResumeType;
  unsigned int m_nMaxOutstanding;
  unsigned int m_nMaxPerSecond;
  std::deque<time_t> m_outstanding;
  time_t m_nCurrentSecond;
  int m_nCountInSecond;
  CMutex m_lock;
};

}  // namespace ZVKGlobal

#endif
