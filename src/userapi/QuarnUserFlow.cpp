#include "userapi/QuarnUserFlow.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "utility/Error.h"

namespace {

const char kSourcePath[] = "userapi/QuarnQbncUserApiImplBase";

}  // namespace

CQuarnUserFlow::CQuarnUserFlow()
    : m_pFile(NULL), m_pMapped(NULL), m_nCount(0), m_nCommPhaseNo(0), m_bWriteFailed(false) {
  m_szFileName[0] = '\0';
}

CQuarnUserFlow::~CQuarnUserFlow() {
  UnmapFile();
  if (m_pFile != NULL) fclose(m_pFile);
}

void CQuarnUserFlow::MapFile() {
  // Only bytes that are on the file may be mapped: a page beyond its end
  // would not reach it, and touching it could fault.
  struct stat status;
  if (fstat(fileno(m_pFile), &status) != 0 || status.st_size < kFileSize) return;
  void* mapped = mmap(NULL, kFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fileno(m_pFile), 0);
  if (mapped != MAP_FAILED) m_pMapped = static_cast<unsigned char*>(mapped);
}

void CQuarnUserFlow::UnmapFile() {
  if (m_pMapped != NULL) munmap(m_pMapped, kFileSize);
  m_pMapped = NULL;
}

void CQuarnUserFlow::OpenFile(const char* name, const char* prefix, bool readStored) {
  __atomic_store_n(&m_nCount, 0, __ATOMIC_RELAXED);
  UnmapFile();
  if (m_pFile != NULL) {
    fclose(m_pFile);
    m_pFile = NULL;
  }
  m_bWriteFailed = false;
  if (name == NULL) name = "";
  if (prefix == NULL) prefix = "";

  // A name that does not fit is refused whole: cut short it would name
  // another file.
  char fileName[kMaxPathLength + 1];
  int length = snprintf(fileName, sizeof fileName, "%s%s.con", prefix, name);
  if (length < 0 || length > kMaxPathLength) {
    m_szFileName[0] = '\0';
    fprintf(stderr, "counting file %s.con refused: its path is longer than %d characters\n", name,
            kMaxPathLength);
    FatalRuntimeError("can not open CFlow file", 258, kSourcePath);
  }
  memcpy(m_szFileName, fileName, static_cast<size_t>(length) + 1);

  m_pFile = mfopen(m_szFileName, "r+b");
  if (m_pFile == NULL) m_pFile = mfopen(m_szFileName, "w+b");
  if (m_pFile == NULL) {
    fprintf(stderr, "open of counting file %s failed: %s\n", m_szFileName, strerror(errno));
    FatalRuntimeError("can not open CFlow file", 258, kSourcePath);
  }

  if (readStored && fseek(m_pFile, 0, SEEK_SET) == 0) {
    unsigned char bytes[kFileSize];
    if (fread(bytes, 1, sizeof bytes, m_pFile) == sizeof bytes) {
      m_nCommPhaseNo = static_cast<unsigned short>(bytes[0] << 8 | bytes[1]);
      unsigned count = static_cast<unsigned>(bytes[2]) << 24 | static_cast<unsigned>(bytes[3]) << 16 |
                       static_cast<unsigned>(bytes[4]) << 8 | bytes[5];
      // A count past the top of int is no count the library ever wrote:
      // resumed from it, every package would look like a gap. The series
      // starts again from its first package instead, in the stored phase,
      // which repeats what was received rather than losing anything.
      if (static_cast<int>(count) >= 0) {
        __atomic_store_n(&m_nCount, static_cast<int>(count), __ATOMIC_RELAXED);
        MapFile();
        return;
      }
      fprintf(stderr, "counting file %s is corrupt: count %d is negative; the series resumes from its start\n",
              m_szFileName, static_cast<int>(count));
    }
  }

  // Not read, or cut short: start the file afresh with the phase held.
  if (!WriteBytes()) {
    int error = errno;
    fprintf(stderr, "write of counting file %s failed: %s\n", m_szFileName, strerror(error));
    fclose(m_pFile);
    m_pFile = NULL;
    FatalRuntimeError("can not init CFlow file", 275, kSourcePath);
  }
  MapFile();
}

int CQuarnUserFlow::GetCount() { return __atomic_load_n(&m_nCount, __ATOMIC_RELAXED); }

unsigned short CQuarnUserFlow::GetCommPhaseNo() { return m_nCommPhaseNo; }

int CQuarnUserFlow::Get(int, void*, int) {
  FatalRuntimeError("Can't use this function - CQuarnUserFlow::Get\n", 211, kSourcePath);
}

void CQuarnUserFlow::SetCommPhaseNo(unsigned short phase) {
  if (phase == m_nCommPhaseNo) return;
  m_nCommPhaseNo = phase;
  __atomic_store_n(&m_nCount, 0, __ATOMIC_RELAXED);
  WriteFile();
}

bool CQuarnUserFlow::Truncate(int count) {
  __atomic_store_n(&m_nCount, count, __ATOMIC_RELAXED);
  return WriteFile();
}

int CQuarnUserFlow::Append(void*, int) {
  // Wraps rather than overflowing when a notice set the count near the top.
  int number = __atomic_fetch_add(&m_nCount, 1, __ATOMIC_RELAXED);
  WriteFile();
  return number;
}

int* CQuarnUserFlow::GetCountPtr() { return &m_nCount; }

bool CQuarnUserFlow::WriteBytes() {
  if (m_pFile == NULL) {
    errno = EBADF;
    return false;
  }
  unsigned count = static_cast<unsigned>(__atomic_load_n(&m_nCount, __ATOMIC_RELAXED));
  unsigned char bytes[kFileSize] = {
      static_cast<unsigned char>(m_nCommPhaseNo >> 8), static_cast<unsigned char>(m_nCommPhaseNo),
      static_cast<unsigned char>(count >> 24),         static_cast<unsigned char>(count >> 16),
      static_cast<unsigned char>(count >> 8),          static_cast<unsigned char>(count),
  };
  if (m_pMapped != NULL) {
    // The page is the file's: another process reading it sees these bytes
    // at once, and the kernel writes them back as it would a write.
    memcpy(m_pMapped, bytes, sizeof bytes);
    return true;
  }
  // An earlier failure leaves the error flag set; each rewrite stands alone.
  clearerr(m_pFile);
  if (fseek(m_pFile, 0, SEEK_SET) != 0) return false;
  if (fwrite(bytes, 1, sizeof bytes, m_pFile) != sizeof bytes) return false;
  // A buffered write only fails for real when it reaches the file.
  return fflush(m_pFile) == 0;
}

bool CQuarnUserFlow::WriteFile() {
  if (WriteBytes()) {
    m_bWriteFailed = false;
    return true;
  }
  // One line per run of failures: a full disk must not flood the output
  // with a line per counted package.
  if (!m_bWriteFailed) {
    int error = errno;
    fprintf(stderr, "write of counting file %s failed: %s\n", m_szFileName[0] != '\0' ? m_szFileName : "(not open)",
            strerror(error));
    m_bWriteFailed = true;
  }
  return false;
}
