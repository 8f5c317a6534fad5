// A connection: an open socket with read and write operations that never
// block, a connected flag and an optional binary log of what passes.
#ifndef QBNC_NETWORK_CHANNEL_H
#define QBNC_NETWORK_CHANNEL_H

#include <atomic>
#include <cstdio>

// Everything but a stream channel is treated as datagram.
enum TChannelType { CT_STREAM = 0, CT_DATAGRAM = 2 };

class CChannel {
 public:
  CChannel(TChannelType type, int fd);
  // Does not close the socket: the owner disconnects first.
  virtual ~CChannel();
  CChannel(const CChannel&) = delete;
  CChannel& operator=(const CChannel&) = delete;

  virtual const char* GetRemoteName();
  virtual const char* GetRemoteCommonName();
  virtual int GetSelectId();

  // Bytes read or written, 0 when the socket cannot serve now, -1 on an
  // error, a closed peer or a disconnected channel.
  int Read(int size, char* buffer);
  int Write(int length, char* data);
  bool Available();
  // Closes the socket when connected; gives the connected flag (false).
  bool Disconnect();
  bool CheckConnection();
  // Bytes the transport already holds, which no poll of the socket shows.
  virtual bool HasPendingInput();
  // Whether a read that gave fewer bytes than asked for left nothing
  // behind, so that the next read would find nothing.
  virtual bool ShortReadDrains();
  // Null removes the log; a file gets a record with the remote name first.
  void SetLogFile(FILE* file);
  FILE* GetLogFile() const { return m_pLogFile; }

  TChannelType GetType() const { return m_nType; }
  bool IsConnected() const { return m_bConnected.load(std::memory_order_acquire); }
  int GetId() const { return m_nId; }

 protected:
  virtual int ReadImp(int size, char* buffer) = 0;
  virtual int WriteImp(int length, char* data) = 0;
  virtual bool AvailableImp() = 0;
  virtual bool DisconnectImp() = 0;
  virtual bool CheckConnectionImp() = 0;

 private:
  void WriteLog(int type, const char* data, int length);

  TChannelType m_nType;
  // A writer on another thread checks the flag under the channel layer's
  // send lock while the reactor thread may read it.
  std::atomic<bool> m_bConnected;
  int m_nId;
  FILE* m_pLogFile;
};

// The dotted IPv4 address of the socket's peer, written into name (size
// bytes); empty when it has none.
const char* PeerAddressText(int fd, char* name, size_t size);

// The log file a session keeps on its channel, held in *held. Open appends
// to <path><name>.slog in place of the file held; false, with nothing
// changed, when the name is too long or the file does not open. Close
// takes the channel's log file off it and closes it.
bool OpenChannelLog(CChannel* channel, FILE** held, const char* path, const char* name);
void CloseChannelLog(CChannel* channel, FILE** held);

#endif
