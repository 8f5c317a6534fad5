// A front connection: XMP, compression and QBNC stacked on a channel.
#ifndef QBNC_QBNCPROTOCOL_QBNCSESSION_H
#define QBNC_QBNCPROTOCOL_QBNCSESSION_H

#include "compressprotocol/CompressProtocol.h"
#include "qbncprotocol/QBNCProtocol.h"
#include "xmpprotocol/XMPSession.h"

class CQBNCSession;

class CQBNCSessionCallback {
 public:
  // Every package whose series has no subscriber, on the reactor thread.
  // A negative result keeps the package's frame for the next input.
  virtual int HandlePackage(CQBNCPackage* package, CQBNCSession* session) = 0;

 protected:
  ~CQBNCSessionCallback() {}
};

class CQBNCSession : public CProtocolCallback, public CXMPSession {
 public:
  CQBNCSession(CReactor* reactor, CChannel* channel);
  ~CQBNCSession() override;

  int HandlePackage(CPackage* package, CProtocol* protocol) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;
  // Publishes what the flows hold whenever the channel has written
  // everything queued before; the send lock is taken only when a flow
  // holds a package not yet published.
  void GetIds(int* readId, int* writeId) override;
  // Reason 0 publishes once and flushes first. End points are deleted
  // before the callback hears of the disconnect.
  void Disconnect(int reason) override;

  void RegisterPackageHandler(CQBNCSessionCallback* handler) { m_pPackageHandler = handler; }
  // Reactor thread.
  void Publish(CReadOnlyFlow* flow, unsigned short series, int startId);
  void UnPublish(unsigned short series);
  void RegisterSubscriber(CQBNCSubscriber* subscriber);
  void UnRegisterSubscriber(CQBNCSubscriber* subscriber);
  void SetCommPhaseNo(unsigned short phase);
  void SetCompressMethod(unsigned char method);
  // Sends the package at once from any thread, never interleaved with
  // another send through this session. The package needs 155 bytes of
  // head room and must be prepared again before reuse. Negative when a
  // header does not fit or the session is already disconnected.
  int SendRequestPackage(CQBNCPackage* package);
  // Publishes what the flows hold on the calling thread, under the send
  // lock, when the send buffer is empty; with bytes still waiting there the
  // reactor publishes once they are written. True when packages remain
  // unpublished behind a full batch, for the reactor to take up. The
  // caller keeps the session alive meanwhile.
  bool PublishIfIdle();
  // A package of 4000 bytes with head room for every layer's header.
  CQBNCPackage* CreatePackage();

  void SetVersion(unsigned char version) { m_nVersion = version; }
  unsigned char GetVersion() const { return m_nVersion; }
  CQBNCProtocol* GetQBNCProtocol() const { return m_pQBNCProtocol; }
  CCompressProtocol* GetCompressProtocol() const { return m_pCompressProtocol; }

 private:
  // Publishing and clearing hold the send lock, so an application thread's
  // direct send never falls between the frames of one package.
  void PublishSendLocked();
  void ClearLocked();

  CQBNCProtocol* m_pQBNCProtocol;          // owned
  CCompressProtocol* m_pCompressProtocol;  // owned
  CQBNCSessionCallback* m_pPackageHandler;
  unsigned char m_nVersion;
};

#endif
