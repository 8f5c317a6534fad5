/*
 * Base of the channels. Read, Write, Available, Disconnect and CheckConnection test the atomic
 * connected flag, call the subclass's Imp method and, when a log file is set, write each outcome
 * as a binary record. A record is a 16-byte big-endian header (id, seconds, microseconds, type,
 * length, zero) followed by exactly the length's bytes. The free functions pair a session's held
 * log file with SetLogFile and format a peer's address.
 */
#include "network/Channel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

namespace {

// Record types, stored in the header's type field.
enum {
  LOG_REMOTE_NAME = 0,
  LOG_READ = 1,
  LOG_WRITE = 2,
  LOG_READ_ERROR = 3,
  LOG_WRITE_ERROR = 4,
  LOG_DISCONNECT = 5,
  LOG_READ_DISCONNECTED = 6,
  LOG_WRITE_DISCONNECTED = 7,
};

// Most significant byte first: 0x01020304 is stored as 01 02 03 04.
void PutBig32(unsigned char* p, unsigned value) {
  p[0] = static_cast<unsigned char>(value >> 24);
  p[1] = static_cast<unsigned char>(value >> 16);
  p[2] = static_cast<unsigned char>(value >> 8);
  p[3] = static_cast<unsigned char>(value);
}

void PutBig16(unsigned char* p, unsigned value) {
  p[0] = static_cast<unsigned char>(value >> 8);
  p[1] = static_cast<unsigned char>(value);
}

}  // namespace

CChannel::CChannel(TChannelType type, int fd) : m_nType(type), m_bConnected(true), m_nId(fd), m_pLogFile(nullptr) {}

CChannel::~CChannel() {}

const char* CChannel::GetRemoteName() { return ""; }

namespace {
const int kLogNameSize = 512;
}

bool OpenChannelLog(CChannel* channel, FILE** held, const char* path, const char* name) {
  char fileName[kLogNameSize];
  // Path "logs/" and name "a" give "logs/a.slog". snprintf returns the full length needed, so a
  // length of the buffer size or more means the name was cut.
  int length = snprintf(fileName, sizeof(fileName), "%s%s.slog", path, name);
  if (length < 0 || length >= kLogNameSize) {
    // A cut name would log into another file.
    fprintf(stderr, "channel log file name refused: longer than %d characters\n", kLogNameSize - 1);
    return false;
  }
  // Opened before anything is closed, so a failed open keeps the old log in place.
  FILE* file = fopen(fileName, "ab");
  if (file == nullptr) return false;
  // Closes the file the channel currently logs to, then installs the new one.
  if (*held != nullptr) CloseChannelLog(channel, held);
  *held = file;
  channel->SetLogFile(file);
  return true;
}

void CloseChannelLog(CChannel* channel, FILE** held) {
  FILE* file = channel->GetLogFile();
  channel->SetLogFile(nullptr);
  if (file != nullptr) fclose(file);
  // *held is cleared only when it was the channel's file.
  if (file == *held) *held = nullptr;
}

const char* PeerAddressText(int fd, char* name, size_t size) {
  struct sockaddr_in peer;
  socklen_t length = sizeof(peer);
  // Only an IPv4 peer is formatted; a failure of either call leaves name empty.
  if (getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &length) != 0 ||
      inet_ntop(AF_INET, &peer.sin_addr, name, static_cast<socklen_t>(size)) == nullptr) {
    name[0] = '\0';
  }
  return name;
}

const char* CChannel::GetRemoteCommonName() { return nullptr; }

int CChannel::GetSelectId() { return m_nId; }

bool CChannel::HasPendingInput() { return false; }

bool CChannel::ShortReadDrains() { return false; }

void CChannel::WriteLog(int type, const char* data, int length) {
  if (m_pLogFile == nullptr) return;
  struct timeval now;
  gettimeofday(&now, nullptr);
  // The length field holds 16 bits, and exactly that many bytes follow so
  // that a reader can always walk the records.
  unsigned logged = static_cast<unsigned>(length) & 0xFFFF;
  unsigned char header[16];
  PutBig32(header, static_cast<unsigned>(m_nId));
  PutBig32(header + 4, static_cast<unsigned>(now.tv_sec));
  PutBig16(header + 8, static_cast<unsigned>(now.tv_usec));
  PutBig16(header + 10, static_cast<unsigned>(type));
  PutBig16(header + 12, logged);
  PutBig16(header + 14, 0);
  // The reactor thread reads while an application thread may write: keep
  // each record's header and bytes together in the file.
  flockfile(m_pLogFile);
  fwrite(header, 1, sizeof(header), m_pLogFile);
  if (logged > 0) fwrite(data, 1, logged, m_pLogFile);
  // Flushed while the stream is still locked, so each record reaches the file whole.
  fflush(m_pLogFile);
  funlockfile(m_pLogFile);
}

int CChannel::Read(int size, char* buffer) {
  if (!IsConnected()) {
    // An attempt on a disconnected channel is logged with no data.
    WriteLog(LOG_READ_DISCONNECTED, nullptr, 0);
    return -1;
  }
  int result = ReadImp(size, buffer);
  if (result < 0) {
    WriteLog(LOG_READ_ERROR, nullptr, 0);
  } else {
    // Logs only the bytes actually read; a result of 0 gives an empty record.
    WriteLog(LOG_READ, buffer, result);
  }
  return result;
}

int CChannel::Write(int length, char* data) {
  if (!IsConnected()) {
    WriteLog(LOG_WRITE_DISCONNECTED, nullptr, 0);
    return -1;
  }
  int result = WriteImp(length, data);
  if (result < 0) {
    WriteLog(LOG_WRITE_ERROR, nullptr, 0);
  } else {
    WriteLog(LOG_WRITE, data, result);
  }
  return result;
}

bool CChannel::Available() {
  if (!IsConnected()) return false;
  return AvailableImp();
}

bool CChannel::Disconnect() {
  if (IsConnected()) {
    // The flag takes whatever DisconnectImp returns.
    m_bConnected.store(DisconnectImp(), std::memory_order_release);
    WriteLog(LOG_DISCONNECT, nullptr, 0);
  }
  return IsConnected();
}

bool CChannel::CheckConnection() {
  // Asked only while connected, so nothing here turns a disconnected channel back to connected.
  if (IsConnected()) m_bConnected.store(CheckConnectionImp(), std::memory_order_release);
  return IsConnected();
}

void CChannel::SetLogFile(FILE* file) {
  m_pLogFile = file;
  if (file != nullptr) {
    const char* name = GetRemoteName();
    if (name == nullptr) name = "";
    // The length includes the terminating zero byte, so a reader finds the end of the name; a null
    // name is logged as empty.
    WriteLog(LOG_REMOTE_NAME, name, static_cast<int>(strlen(name)) + 1);
  }
}
