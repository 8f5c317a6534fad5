/*
 * Counts appends without keeping the objects. The phase and the count are the whole content of a
 * six-byte file: two bytes of phase, then four of count, each high byte first. The file is
 * rewritten at offset 0 and flushed on every change. Reading an object is fatal.
 */
#include "datastruct/CounterFlow.h"

#include <string>

#include "utility/Error.h"
#include "utility/platform.h"

namespace {

const char* const kSource = "datastruct/CounterFlow";

}  // namespace

CCounterFlow::CCounterFlow(const char* name, const char* path, bool reuse) { Open(name, path, reuse); }

CCounterFlow::CCounterFlow(int id, const char* path, bool reuse) {
  char name[16];
  // Eight hex digits: id 26 becomes "0000001a", giving the file "0000001a.con".
  snprintf(name, sizeof(name), "%08x", static_cast<unsigned>(id));
  Open(name, path, reuse);
}

void CCounterFlow::Open(const char* name, const char* path, bool reuse) {
  m_fpFile = nullptr;
  m_nCount = 0;
  m_nCommPhaseNo = 0;
  // The path is put before the name as it stands, with no separator added.
  std::string raw = std::string(path != nullptr ? path : "") + name + ".con";
  // A cut path would be another flow's file.
  char converted[kMaxPathLength + 1];
  if (raw.size() > static_cast<size_t>(kMaxPathLength) || !convertPath(converted, raw.c_str())) {
    FatalRuntimeError("CFlow file name too long", 110, kSource);
  }
  // An existing file is opened without truncating it; only a missing one is created.
  m_fpFile = fopen(converted, "r+b");
  if (m_fpFile == nullptr) m_fpFile = fopen(converted, "w+b");
  if (m_fpFile == nullptr) FatalRuntimeError("can not open CFlow file", 119, kSource);
  if (reuse) {
    unsigned char bytes[6];
    if (fseek(m_fpFile, 0, SEEK_SET) == 0 && fread(bytes, 1, sizeof(bytes), m_fpFile) == sizeof(bytes)) {
      // Example: bytes 00 03 00 00 01 00 give phase 3 and count 256.
      m_nCommPhaseNo = static_cast<unsigned short>((bytes[0] << 8) | bytes[1]);
      m_nCount = static_cast<int>((static_cast<unsigned>(bytes[2]) << 24) | (bytes[3] << 16) | (bytes[4] << 8) | bytes[5]);
      return;
    }
    // Shorter than a whole file: nothing in it is trusted.
  }
  // Without reuse, or with a short file, the file starts over with phase 0 and count 0.
  if (!WriteFile()) {
    CloseFile();
    FatalRuntimeError("can not init CFlow file", 136, kSource);
  }
}

CCounterFlow::~CCounterFlow() { CloseFile(); }

void CCounterFlow::CloseFile() {
  if (m_fpFile != nullptr) fclose(m_fpFile);
  m_fpFile = nullptr;
}

bool CCounterFlow::WriteFile() {
  if (m_fpFile == nullptr) return false;
  unsigned count = static_cast<unsigned>(m_nCount);
  unsigned char bytes[6] = {
      static_cast<unsigned char>(m_nCommPhaseNo >> 8), static_cast<unsigned char>(m_nCommPhaseNo),
      static_cast<unsigned char>(count >> 24),         static_cast<unsigned char>(count >> 16),
      static_cast<unsigned char>(count >> 8),          static_cast<unsigned char>(count)};
  return fseek(m_fpFile, 0, SEEK_SET) == 0 && fwrite(bytes, 1, sizeof(bytes), m_fpFile) == sizeof(bytes) &&
         fflush(m_fpFile) == 0;
}

bool CCounterFlow::WriteOrReport() {
  if (WriteFile()) return true;
  fprintf(stderr, "CCounterFlow: can not write the counting file\n");
  return false;
}

int CCounterFlow::Get(int, void*, int) {
  FatalRuntimeError("Can't use this function - CCounterFlow::Get\n", 82, kSource);
}

int CCounterFlow::Append(void*, int) {
  // The count is raised before writing so the file holds the new count. On failure it goes back
  // and -1 is returned.
  m_nCount++;
  if (!WriteOrReport()) {
    m_nCount--;
    return -1;
  }
  return m_nCount - 1;
}

bool CCounterFlow::Truncate(int count) {
  // The count changes even when the write fails; only the result shows it.
  m_nCount = count;
  return WriteOrReport();
}

void CCounterFlow::SetCommPhaseNo(unsigned short phase) {
  // A new phase restarts the count at 0; the same phase changes nothing.
  if (phase == m_nCommPhaseNo) return;
  m_nCommPhaseNo = phase;
  m_nCount = 0;
  WriteOrReport();
}

void CCounterFlow::SetCount(int count) {
  m_nCount = count;
  WriteOrReport();
}
