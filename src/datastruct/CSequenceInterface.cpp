/*
 * Each isA accepts its own class name and passes any other name to its base, so a CMemorySequence
 * also answers to "CSequenceInterface".
 */
#include "datastruct/CSequenceInterface.h"

#include <cstring>

CSequenceInterface::~CSequenceInterface() { checkType("CSequenceInterface", "datastruct/CSequenceInterface", 18); }

bool CSequenceInterface::isA(const char* className) {
  return strcmp(className, "CSequenceInterface") == 0 || CBaseObject::isA(className);
}

// The current value starts at start, so the first getNextValue gives start + 1.
CMemorySequence::CMemorySequence(int start) : m_start(start), m_current(start) {}

CMemorySequence::~CMemorySequence() { checkType("CMemorySequence", "datastruct/CMemorySequence", 20); }

bool CMemorySequence::isA(const char* className) {
  return strcmp(className, "CMemorySequence") == 0 || CSequenceInterface::isA(className);
}

void CMemorySequence::output(CLogger* logger, int indent) {
  checkType("CMemorySequence", "datastruct/CMemorySequence", 37);
  logger->output(indent, 0, "CMemorySequence:start=%d,current=%d", m_start, m_current);
}
