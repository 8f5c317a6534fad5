/*
 * Builds a file sink for probe messages. CreateInstance takes the program id and name from the
 * command line, and the constructor opens the converted log path for appending.
 * SendProbeMessageImpl runs under the instance mutex: it writes one stamped, flushed line per
 * message. With a null parameter it hands the value to Rotate instead, which moves the file into
 * an archive beside it and opens a fresh file at the same path.
 */
#include "utility/FilelogService.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Empty names and names holding a separator or ".." are rejected, so the value stays one path
// component inside the log's directory.
bool RotationNameAllowed(const char* value) {
  return value[0] != '\0' && strchr(value, '/') == nullptr && strchr(value, '\\') == nullptr &&
         strstr(value, "..") == nullptr;
}

}  // namespace

CFilelogService* CFilelogService::CreateInstance(int argc, char** argv, const char* logPath) {
  if (logPath == nullptr || logPath[0] == '\0') return nullptr;
  // atoi gives 0 for a non-numeric argument as well.
  int programId = argc >= 2 && argv[1] != nullptr ? atoi(argv[1]) : 0;
  std::string name;
  if (argc >= 1 && argv[0] != nullptr) {
    const char* base = strrchr(argv[0], '/');
    base = base != nullptr ? base + 1 : argv[0];
    // The name stops at the first '.', so "bin/feed.v2" becomes "feed".
    name.assign(base, strcspn(base, "."));
  }
  return new CFilelogService(programId, name.c_str(), logPath);
}

CFilelogService::CFilelogService(int programId, const char* programName, const char* logPath)
    : m_file(nullptr), m_hostName(), m_logPath(), m_pid(getpid()) {
  pthread_mutex_init(&m_lock, nullptr);
  m_programId = programId;
  m_programName = strdup(programName);
  // gethostname need not terminate a truncated name, hence the forced last byte.
  if (gethostname(m_hostName, sizeof(m_hostName) - 1) != 0) m_hostName[0] = '\0';
  m_hostName[sizeof(m_hostName) - 1] = '\0';
  // A refused path leaves the service without a file.
  if (convertPath(m_logPath, logPath)) m_file = fopen(m_logPath, "a+t");
}

CFilelogService::~CFilelogService() {
  if (m_file != nullptr) fclose(m_file);
  pthread_mutex_destroy(&m_lock);
}

bool CFilelogService::IsOpen() {
  pthread_mutex_lock(&m_lock);
  bool open = m_file != nullptr;
  pthread_mutex_unlock(&m_lock);
  return open;
}

void CFilelogService::SendProbeMessageImpl(const char* program, int programId, const char* parameter,
                                           const char* value) {
  if (value == nullptr) value = "";
  pthread_mutex_lock(&m_lock);
  if (m_file != nullptr) {
    if (parameter == nullptr) {
      Rotate(value);
    } else {
      time_t now = time(nullptr);
      struct tm local;
      char stamp[64];
      // When the local time cannot be had, the line is still written, with an empty stamp.
      if (localtime_r(&now, &local) == nullptr || strftime(stamp, sizeof(stamp), "%b %d %H:%M:%S", &local) == 0) {
        stamp[0] = '\0';
      }
      fprintf(m_file, "%s %s %s %d[%d]: %s %s\n", stamp, m_hostName, program, programId, static_cast<int>(m_pid),
              parameter, value);
      fflush(m_file);
    }
  }
  pthread_mutex_unlock(&m_lock);
}

void CFilelogService::Rotate(const char* value) {
  // The name comes from an event text: it must not reach outside the log's
  // own directory, nor be cut into another name.
  if (!RotationNameAllowed(value)) {
    fprintf(stderr, "log rotation refused: invalid archive name\n");
    return;
  }
  const char* slash = strrchr(m_logPath, '/');
  // dirLength counts the slash. For "logs/app.log" it is 5 and fileName is "app.log". A value of
  // "old" gives "logs/old/" with n = 9, and later "logs/old/app.log".
  size_t dirLength = slash != nullptr ? static_cast<size_t>(slash - m_logPath + 1) : 0;
  const char* fileName = m_logPath + dirLength;
  char archive[kArchivePathSize];
  int n = snprintf(archive, sizeof(archive), "%.*s%s/", static_cast<int>(dirLength), m_logPath, value);
  // The file name is appended after the mkdir, so its length is counted here, before anything is
  // closed.
  if (n < 0 || static_cast<size_t>(n) + strlen(fileName) >= sizeof(archive)) {
    fprintf(stderr, "log rotation refused: archive path longer than %d characters\n", kArchivePathSize - 1);
    return;
  }
  // If the reopen below fails, m_file stays null and later messages are dropped.
  fclose(m_file);
  m_file = nullptr;
  if (mkdir(archive, 0775) != 0 && errno != EEXIST) {
    // This overwrites the trailing '/' so the archive sits beside the log, as "logs/old_app.log".
    archive[n - 1] = '_';
  }
  memcpy(archive + n, fileName, strlen(fileName) + 1);
  if (rename(m_logPath, archive) != 0) perror("log rotation rename");
  m_file = fopen(m_logPath, "a+t");
}
