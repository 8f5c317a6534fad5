// A plain session to a name server: the request goes out as raw bytes and
// the reply comes back in whatever pieces the network makes of it.
#ifndef QBNC_NSPROTOCOL_NSSESSION_H
#define QBNC_NSPROTOCOL_NSSESSION_H

#include "channelprotocol/Session.h"
#include "nsprotocol/NsPackage.h"
#include "nsprotocol/NsProtocol.h"

const int NS_SESSION_BUFFER_SIZE = 4096;

class CNsSession;

// The receiver of a name-server session's reply pieces and of its end.
class CNsSessionCallback {
 public:
  virtual void OnNsSessionDisconnected(int reason) = 0;
  virtual int HandlePackage(CNsPackage* package, CNsSession* session) = 0;

 protected:
  ~CNsSessionCallback() {}
};

class CNsSession : public CSession, public CProtocolCallback {
 public:
  CNsSession(CReactor* reactor, CChannel* channel);
  ~CNsSession() override;

  void RegisterHandler(CNsSessionCallback* handler) { m_pHandler = handler; }
  CNsSessionCallback* GetHandler() const { return m_pHandler; }
  // The bytes go to the channel unchanged.
  int Send(CNsPackage* package);
  // A piece from the name-server layer goes to the handler.
  int HandlePackage(CPackage* package, CProtocol* protocol) override;
  // Tells the handler first, once; it hears nothing from the session after.
  void Disconnect(int reason) override;

  CNsProtocol* GetNsProtocol() const { return m_pNsProtocol; }

 private:
  CNsProtocol* m_pNsProtocol;  // owned
  CNsSessionCallback* m_pHandler;
};

#endif
