/*
 * Stores a sequence of variable-length objects in two files. "<path><name>.con" holds each object
 * as a 4-byte big-endian length followed by its bytes. "<path><name>.id" holds a 2-byte phase and
 * then one 16-byte record per completed block of kBlockSize objects, giving the content offset
 * where the next block begins. m_index mirrors those offsets in memory from 0, so ObjectOffset
 * jumps to an object's block and steps over lengths. Load rebuilds the count and index on reuse. A
 * phase change moves the files into a backup named after the old phase as a date, then empties
 * them.
 */
#include "datastruct/FileFlow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "datastruct/Date.h"
#include "utility/Error.h"
#include "utility/platform.h"

namespace {

const char* const kSource = "datastruct/FileFlow";
// In each id record only the first 8 bytes carry an offset.
const int kIdHeaderSize = 2;
const int kIdRecordSize = 16;

// Writes the low size bytes of value, most significant first: 0x0102 over 2 bytes gives 01 02.
void PutBigEndian(unsigned char* bytes, uint64_t value, int size) {
  for (int i = size - 1; i >= 0; i--) {
    bytes[i] = static_cast<unsigned char>(value & 0xFF);
    value >>= 8;
  }
}

uint64_t GetBigEndian(const unsigned char* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size; i++) value = (value << 8) | bytes[i];
  return value;
}

bool ReadAt(FILE* file, int64_t offset, void* buffer, size_t size) {
  if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return fread(buffer, 1, size, file) == size;
}

// The streams are opened for appending, so writes land at the end anyway. The seek is still needed
// because the standard requires one between a read and a following write on the same stream.
bool WriteAtEnd(FILE* file, const void* data, size_t size) {
  if (fseeko(file, 0, SEEK_END) != 0) return false;
  return size == 0 || fwrite(data, 1, size, file) == size;
}

// Cuts a stream's file to size; the stream's buffer is written out first.
bool CutFile(FILE* file, int64_t size) {
  // Flushing first keeps buffered bytes from being written after the cut. The final seek leaves
  // the stream at the new end.
  if (fflush(file) != 0) return false;
  if (ftruncate(fileno(file), static_cast<off_t>(size)) != 0) return false;
  return fseeko(file, 0, SEEK_END) == 0;
}

}  // namespace

CFileFlow::CFileFlow(const char* name, const char* path, bool reuse) { Open(name, path, reuse); }

CFileFlow::CFileFlow(int id, const char* path, bool reuse) {
  char name[16];
  // The id becomes eight hex digits: id 255 names the files "000000ff".
  snprintf(name, sizeof(name), "%08x", static_cast<unsigned>(id));
  Open(name, path, reuse);
}

void CFileFlow::Open(const char* name, const char* path, bool reuse) {
  m_fpIdFile = nullptr;
  m_fpContentFile = nullptr;
  m_nCount = 0;
  m_nContentSize = 0;
  m_nLastReadId = -1;
  m_nLastReadEnd = 0;
  m_nCommPhaseNo = 0;
  // Block 0 always begins at offset 0 of the content file.
  m_index.assign(1, 0);
  pthread_mutex_init(&m_lock, nullptr);
  if (path == nullptr) path = "";
  // A cut name or path would be another flow's files.
  if (strnlen(name, kNameSize) >= static_cast<size_t>(kNameSize) ||
      strnlen(path, kPathSize) >= static_cast<size_t>(kPathSize)) {
    FatalRuntimeError("CFlow file name too long", 60, kSource);
  }
  memcpy(m_name, name, strlen(name) + 1);
  memcpy(m_path, path, strlen(path) + 1);
  char probe[kMaxPathLength + 1];
  // ".con" is the longer suffix, so this checks the longest file name the flow builds.
  if (!FilePath(probe, m_path, ".con")) FatalRuntimeError("CFlow file name too long", 66, kSource);

  OpenFiles(175);
  if (reuse) {
    Load();
  } else if (!EmptyFiles()) {
    FatalRuntimeError("can not init CFlow file", 183, kSource);
  }
  m_nLastReadId = -1;
}

CFileFlow::~CFileFlow() {
  pthread_mutex_destroy(&m_lock);
  CloseFiles();
}

bool CFileFlow::FilePath(char* buffer, const char* prefix, const char* suffix) {
  std::string path = std::string(prefix) + m_name + suffix;
  return path.size() <= static_cast<size_t>(kMaxPathLength) && convertPath(buffer, path.c_str());
}

void CFileFlow::OpenFiles(int line) {
  char idPath[kMaxPathLength + 1];
  char contentPath[kMaxPathLength + 1];
  if (!FilePath(idPath, m_path, ".id") || !FilePath(contentPath, m_path, ".con")) {
    FatalRuntimeError("can not open CFlow file", line, kSource);
  }
  // "a+b" creates a missing file and keeps an existing one; opening never truncates.
  m_fpIdFile = fopen(idPath, "a+b");
  m_fpContentFile = fopen(contentPath, "a+b");
  if (m_fpIdFile == nullptr || m_fpContentFile == nullptr) FatalRuntimeError("can not open CFlow file", line, kSource);
}

void CFileFlow::CloseFiles() {
  if (m_fpIdFile != nullptr) fclose(m_fpIdFile);
  if (m_fpContentFile != nullptr) fclose(m_fpContentFile);
  m_fpIdFile = nullptr;
  m_fpContentFile = nullptr;
}

bool CFileFlow::EmptyFiles() {
  if (!CutFile(m_fpContentFile, 0) || !CutFile(m_fpIdFile, 0)) return false;
  unsigned char phase[kIdHeaderSize];
  PutBigEndian(phase, m_nCommPhaseNo, kIdHeaderSize);
  return WriteAtEnd(m_fpIdFile, phase, sizeof(phase)) && fflush(m_fpIdFile) == 0;
}

bool CFileFlow::WriteIndexRecord(int64_t offset) {
  // The second half held the rest of a stored file position; readers never
  // look at it.
  unsigned char record[kIdRecordSize] = {};
  PutBigEndian(record, static_cast<uint64_t>(offset), 8);
  return WriteAtEnd(m_fpIdFile, record, sizeof(record)) && fflush(m_fpIdFile) == 0;
}

void CFileFlow::Load() {
  struct stat status;
  if (fstat(fileno(m_fpContentFile), &status) != 0) {
    FatalRuntimeError("Problem getting file information", 196, kSource);
  }
  m_nContentSize = status.st_size;

  unsigned char phase[kIdHeaderSize];
  // An id file too short for its phase header is treated as new: both files are emptied and the
  // flow starts with no objects.
  if (!ReadAt(m_fpIdFile, 0, phase, sizeof(phase))) {
    m_nCommPhaseNo = 0;
    m_nContentSize = 0;
    if (!EmptyFiles()) FatalRuntimeError("can not init CFlow file", 208, kSource);
    return;
  }
  m_nCommPhaseNo = static_cast<unsigned short>(GetBigEndian(phase, kIdHeaderSize));

  unsigned char record[kIdRecordSize];
  int records = 0;
  // Each whole record adds a full block of kBlockSize objects.
  while (ReadAt(m_fpIdFile, kIdHeaderSize + static_cast<int64_t>(records) * kIdRecordSize, record, sizeof(record))) {
    m_index.push_back(static_cast<int64_t>(GetBigEndian(record, 8)));
    m_nCount += kBlockSize;
    records++;
  }
  // A record cut by a crash would shift every record written after it.
  int64_t idSize = kIdHeaderSize + static_cast<int64_t>(records) * kIdRecordSize;
  if (fstat(fileno(m_fpIdFile), &status) == 0 && status.st_size != idSize && !CutFile(m_fpIdFile, idSize)) {
    FatalRuntimeError("can not init CFlow file", 208, kSource);
  }

  // Objects after the last full block are counted by walking their lengths from that block's
  // start. A 10-byte object at 100 puts the next one at 114.
  int64_t position = m_index.back();
  int passed = 0;
  unsigned char length[4];
  for (;;) {
    if (fseeko(m_fpContentFile, static_cast<off_t>(position), SEEK_SET) != 0) {
      FatalRuntimeError("fsetpos failed", 226, kSource);
    }
    if (fread(length, 1, sizeof(length), m_fpContentFile) != sizeof(length)) break;
    position += 4 + static_cast<int64_t>(GetBigEndian(length, 4));
    passed++;
    if (passed == kBlockSize && position <= m_nContentSize) {
      // A crash between an object and its index record: the record is
      // written now, so the flow opens instead of stopping.
      if (!WriteIndexRecord(position)) FatalRuntimeError("Can not write id file for CFlow", 96, kSource);
      m_index.push_back(position);
      m_nCount += kBlockSize;
      passed = 0;
    }
  }
  // The walk must land exactly on the content size with less than a block left over. An object at
  // the end whose length runs past the file stops the open here.
  if (position != m_nContentSize || passed >= kBlockSize) {
    FatalRuntimeError("size!=m_nContentSize || i>=BLOCK_SIZE", 234, kSource);
  }
  m_nCount += passed;
}

int64_t CFileFlow::ObjectOffset(int id) {
  // id must be below m_nCount. When reading id after id, the end of the last object read is where
  // the next one begins, so the walk is skipped.
  if (m_nLastReadId >= 0 && id == m_nLastReadId + 1) return m_nLastReadEnd;
  int64_t position = m_index[id / kBlockSize];
  unsigned char length[4];
  for (int i = 0; i < id % kBlockSize; i++) {
    if (!ReadAt(m_fpContentFile, position, length, sizeof(length))) {
      FatalRuntimeError("Can not read content file for CFlow", 119, kSource);
    }
    position += 4 + static_cast<int64_t>(GetBigEndian(length, 4));
  }
  return position;
}

int CFileFlow::Get(int id, void* buffer, int length) {
  pthread_mutex_lock(&m_lock);
  if (id < 0 || id >= m_nCount) {
    pthread_mutex_unlock(&m_lock);
    return -1;
  }
  int64_t offset = ObjectOffset(id);
  unsigned char header[4];
  // ReadAt leaves the stream just past the length prefix, so the fread below reads the object's
  // bytes.
  if (!ReadAt(m_fpContentFile, offset, header, sizeof(header))) {
    FatalRuntimeError("Can not read content file for CFlow", 134, kSource);
  }
  uint64_t size = GetBigEndian(header, 4);
  // A buffer smaller than the object is fatal; there is no short read.
  if (length < 0 || size > static_cast<uint64_t>(length)) {
    FatalRuntimeError("Insufficient buffer length while reading CFlow", 138, kSource);
  }
  if (size > 0 && fread(buffer, 1, size, m_fpContentFile) != size) {
    FatalRuntimeError("Can not read content file for CFlow", 141, kSource);
  }
  m_nLastReadId = id;
  m_nLastReadEnd = offset + 4 + static_cast<int64_t>(size);
  pthread_mutex_unlock(&m_lock);
  return static_cast<int>(size);
}

int CFileFlow::Append(void* object, int length) {
  if (length < 0 || (length > 0 && object == nullptr)) return -1;
  pthread_mutex_lock(&m_lock);
  // Ids are ints, so once the count reaches INT_MAX another id would not fit.
  if (m_nCount == INT_MAX) {
    pthread_mutex_unlock(&m_lock);
    return -1;
  }
  unsigned char header[4];
  PutBigEndian(header, static_cast<uint32_t>(length), 4);
  if (!WriteAtEnd(m_fpContentFile, header, sizeof(header))) {
    FatalRuntimeError("Can not write content file for CFlow", 81, kSource);
  }
  // A write is done only once it has left the stream's buffer.
  if (!WriteAtEnd(m_fpContentFile, object, length) || fflush(m_fpContentFile) != 0) {
    FatalRuntimeError("Can not write content file for CFlow", 84, kSource);
  }
  m_nContentSize += 4 + length;
  m_nCount++;
  // The object just written completes a block. Its end is where the next block begins, so it is
  // recorded in memory and in the id file.
  if (m_nCount % kBlockSize == 0) {
    m_index.push_back(m_nContentSize);
    if (!WriteIndexRecord(m_nContentSize)) FatalRuntimeError("Can not write id file for CFlow", 96, kSource);
  }
  int id = m_nCount - 1;
  pthread_mutex_unlock(&m_lock);
  return id;
}

bool CFileFlow::Truncate(int count) {
  pthread_mutex_lock(&m_lock);
  bool done = true;
  if (count < 0) {
    done = false;
  } else if (count < m_nCount) {
    int64_t offset = ObjectOffset(count);
    int blocks = count / kBlockSize;
    m_nCount = count;
    m_nContentSize = offset;
    // Truncating to 2 * kBlockSize + 3 keeps index entries 0 to 2 and an id file of 2 + 2 * 16 =
    // 34 bytes.
    m_index.resize(blocks + 1);
    m_nLastReadId = -1;
    // The in-memory state is already cut and both file cuts are tried. If either fails, the result
    // is false.
    done = CutFile(m_fpContentFile, offset);
    done = CutFile(m_fpIdFile, kIdHeaderSize + static_cast<int64_t>(blocks) * kIdRecordSize) && done;
  }
  pthread_mutex_unlock(&m_lock);
  return done;
}

bool CFileFlow::Backup(unsigned short oldPhase) {
  // The old phase is read as a day number: phase 1 gives "19800101".
  std::string date = CDate::LongToDate(oldPhase);
  std::string directory = std::string(m_path) + date + '/';
  char converted[kMaxPathLength + 1];
  char idFrom[kMaxPathLength + 1], idTo[kMaxPathLength + 1];
  char contentFrom[kMaxPathLength + 1], contentTo[kMaxPathLength + 1];
  if (directory.size() > static_cast<size_t>(kMaxPathLength) || !convertPath(converted, directory.c_str())) {
    return false;
  }
  std::string prefix = directory;
  // If the directory cannot be made, the backups go beside the flow, with the date and an
  // underscore before the name.
  if (mkdir(converted, 0775) != 0 && errno != EEXIST) prefix = std::string(m_path) + date + '_';
  if (!FilePath(idFrom, m_path, ".id") || !FilePath(contentFrom, m_path, ".con") ||
      !FilePath(idTo, prefix.c_str(), ".id") || !FilePath(contentTo, prefix.c_str(), ".con")) {
    return false;
  }
  if (fflush(m_fpIdFile) != 0 || fflush(m_fpContentFile) != 0) return false;
  CloseFiles();
  // The files are emptied only once both are safe in the backup.
  bool moved = false;
  if (rename(idFrom, idTo) == 0) {
    // If the content file cannot follow, the id file is moved back so the pair stays together.
    if (rename(contentFrom, contentTo) == 0) {
      moved = true;
    } else if (rename(idTo, idFrom) != 0) {
      perror("CFileFlow backup: the id file could not be moved back");
    }
  }
  if (!moved) perror("CFileFlow backup");
  // After a move this creates new empty files under the old names; after a failure it reopens the
  // untouched ones.
  OpenFiles(175);
  return moved;
}

void CFileFlow::SetCommPhaseNo(unsigned short phase) {
  pthread_mutex_lock(&m_lock);
  if (phase == m_nCommPhaseNo) {
    pthread_mutex_unlock(&m_lock);
    return;
  }
  bool backedUp = false;
  // Phases below kFirstBackupPhase are not backed up. A failed backup leaves the phase, count and
  // files as they were.
  if (m_nCommPhaseNo >= kFirstBackupPhase) {
    if (!Backup(m_nCommPhaseNo)) {
      fprintf(stderr, "CFileFlow %s%s: no backup of phase %u, the phase stays\n", m_path, m_name, m_nCommPhaseNo);
      pthread_mutex_unlock(&m_lock);
      return;
    }
    backedUp = true;
  }
  m_nCommPhaseNo = phase;
  m_nCount = 0;
  m_nContentSize = 0;
  m_index.assign(1, 0);
  m_nLastReadId = -1;
  if (!EmptyFiles()) {
    // After a backup the flow's files have been moved away, so failing to lay down new ones is
    // fatal. Without a backup only a report is written, while memory already shows an empty flow.
    if (backedUp) FatalRuntimeError("can not init CFlow file", 183, kSource);
    fprintf(stderr, "CFileFlow %s%s: the files could not be emptied\n", m_path, m_name);
  }
  pthread_mutex_unlock(&m_lock);
}
