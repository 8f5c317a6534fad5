// A flow kept whole in a pair of files: "<path><name>.id" holds the phase
// and the content offset of every hundredth object, "<path><name>.con" the
// objects, each a 4-byte big-endian length and its bytes. A change of
// phase moves the pair into a backup named by the old phase's date.
#ifndef QBNC_DATASTRUCT_FILEFLOW_H
#define QBNC_DATASTRUCT_FILEFLOW_H

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "datastruct/Flow.h"

class CFileFlow : public CFlow {
 public:
  static const int kNameSize = 128;
  static const int kPathSize = 512;
  // Objects per id-file record.
  static const int kBlockSize = 100;
  // 20000101 as a day number: older phases are not backed up.
  static const unsigned short kFirstBackupPhase = 7306;

  // With reuse the objects already in the files are loaded; without, both
  // files are emptied and phase 0 written. A name or path that does not
  // fit its buffer is fatal, as is every failure of the files.
  CFileFlow(const char* name, const char* path, bool reuse);
  // The name is the id as eight lower-case hexadecimal digits.
  CFileFlow(int id, const char* path, bool reuse);
  ~CFileFlow() override;
  CFileFlow(const CFileFlow&) = delete;
  CFileFlow& operator=(const CFileFlow&) = delete;

  int GetCount() override { return m_nCount; }
  unsigned short GetCommPhaseNo() override { return m_nCommPhaseNo; }
  // -1 for an id outside 0 .. count - 1.
  int Get(int id, void* buffer, int length) override;
  // A new phase backs the files of the old one up (when it is a real date)
  // and empties the flow. When the backup cannot be made the files stay as
  // they are and so does the phase, with a line on standard error.
  void SetCommPhaseNo(unsigned short phase) override;
  bool Truncate(int count) override;
  int Append(void* object, int length) override;
  int* GetCountPtr() override { return &m_nCount; }

  int64_t GetContentSize() const { return m_nContentSize; }

 private:
  void Open(const char* name, const char* path, bool reuse);
  void OpenFiles(int line);
  // Both files cut to nothing and the phase written; false on failure.
  bool EmptyFiles();
  void Load();
  // Where object id starts in the content file.
  int64_t ObjectOffset(int id);
  bool WriteIndexRecord(int64_t offset);
  bool Backup(unsigned short oldPhase);
  bool FilePath(char* buffer, const char* prefix, const char* suffix);
  void CloseFiles();

  FILE* m_fpIdFile;
  FILE* m_fpContentFile;
  std::vector<int64_t> m_index;  // offset of objects 0, 100, 200, ...
  int m_nCount;
  int64_t m_nContentSize;
  int m_nLastReadId;
  int64_t m_nLastReadEnd;  // where the object after the last one read starts
  unsigned short m_nCommPhaseNo;
  pthread_mutex_t m_lock;
  char m_name[kNameSize];
  char m_path[kPathSize];
};

#endif
