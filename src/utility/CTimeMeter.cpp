/*
 * Times nested start and stop pairs in milliseconds on a monotonic clock: only the outermost pair
 * reads the clock and adds its interval to the total, while inner pairs only move the depth.
 */
#include "utility/CTimeMeter.h"

#include <cstring>
#include <ctime>

#include "utility/Error.h"

namespace {

// A monotonic clock: a wall-clock step must not show up as elapsed time.
int64_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Nanoseconds are cut to whole milliseconds: 2 s and 1,500,000 ns give 2001.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

CTimeMeter::CTimeMeter(char* name, int allowed)
    : m_name(name), m_time(0), m_depth(0), m_start(0), m_allowed(allowed), m_callCount(0) {}

CTimeMeter::~CTimeMeter() { checkType("CTimeMeter", "utility/CTimeMeter", 25); }

bool CTimeMeter::isA(const char* className) {
  return strcmp(className, "CTimeMeter") == 0 || CBaseObject::isA(className);
}

void CTimeMeter::output(CLogger* logger, int indent) {
  checkType("CTimeMeter", "utility/CTimeMeter", 42);
  logger->output(indent, 0, "CTimeMeter[%s]=%d", m_name, m_time);
}

void CTimeMeter::start() {
  if (!m_allowed) return;
  if (m_depth > 0) {
    m_depth++;
    return;
  }
  m_start = NowMs();
  // A single outermost start and stop leave the call count at 2, not 1.
  m_callCount++;
  m_depth = 1;
}

void CTimeMeter::stop() {
  if (!m_allowed) return;
  if (m_depth == 0) FatalDesignError("Time meter havn't started", 73, "utility/CTimeMeter");
  if (m_depth > 1) {
    m_depth--;
    return;
  }
  int64_t now = NowMs();
  m_callCount++;
  m_depth = 0;
  // Start at 1000 and stop at 1250 add 250 to the int total.
  m_time += static_cast<int>(now - m_start);
}

void CTimeMeter::display(FILE* file) {
  // The total printed next lacks the interval still running.
  if (m_depth != 0) fprintf(file, "%s havn't stopped\n", m_name);
  fprintf(file, "%s time: %d milliseconds %d calls\n", m_name, m_time, m_callCount);
}
