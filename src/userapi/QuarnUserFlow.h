// A counting flow: stores no objects, only the number received in its series
// and the communication phase that number belongs to, mirrored in a
// six-byte file (phase, 16 bits, then count, 32 bits, both big-endian) so
// that the resume point survives the process. The file's bytes are kept as
// a shared mapping, so counting a package costs no system call; where the
// file cannot be mapped, each change is written to it instead.
#ifndef QBNC_USERAPI_QUARNUSERFLOW_H
#define QBNC_USERAPI_QUARNUSERFLOW_H

#include <cstdio>

#include "datastruct/Flow.h"
#include "utility/platform.h"

class CQuarnUserFlow : public CFlow {
 public:
  // Size of a counting file; anything behind it is left alone.
  static constexpr int kFileSize = 6;

  CQuarnUserFlow();
  // Closes the file; it stays on disk with its last six bytes.
  ~CQuarnUserFlow() override;
  CQuarnUserFlow(const CQuarnUserFlow&) = delete;
  CQuarnUserFlow& operator=(const CQuarnUserFlow&) = delete;

  // Opens or creates the file "<prefix><name>.con" (no separator added).
  // With readStored the phase and count are loaded from it when it holds
  // six bytes; otherwise it is written with the phase held and count 0. A
  // stored count that is negative is reported on standard error as a
  // corrupt file and replaced by 0 in the stored phase.
  // A name too long for a path, a file that cannot be opened or an initial
  // write that fails ends the process.
  void OpenFile(const char* name, const char* prefix, bool readStored);

  // May be called from other threads while the owner appends: it gives
  // the count as it stands.
  int GetCount() override;
  unsigned short GetCommPhaseNo() override;
  // Counting flows hold no objects: always fatal.
  int Get(int id, void* buffer, int length) override;
  // A new phase restarts the count at 0 and rewrites the file.
  void SetCommPhaseNo(unsigned short phase) override;
  // Sets the count (up or down); false when the file could not be written.
  bool Truncate(int count) override;
  // Counts one package (data and length are ignored) and gives its number.
  int Append(void* data, int length) override;
  int* GetCountPtr() override;

  // The file name in use; empty before OpenFile.
  const char* GetFileName() const { return m_szFileName; }

 private:
  // Stores the six bytes in the mapping, or seeks to 0, writes them and
  // flushes. A failure is reported on standard error (once until a write
  // succeeds again) and gives false.
  bool WriteFile();
  bool WriteBytes();
  // Maps the file's first six bytes once they are on it; null on failure.
  void MapFile();
  void UnmapFile();

  FILE* m_pFile;
  unsigned char* m_pMapped;  // the file's six bytes, or null
  int m_nCount;
  unsigned short m_nCommPhaseNo;
  bool m_bWriteFailed;
  char m_szFileName[kMaxPathLength + 1];
};

#endif
