// The API session factory with name-server support: in name-server mode
// the connect thread connects a name server, the exchange on the factory's
// reactor thread turns its reply into front locations, and then the fronts
// are connected as usual. Every third failed or lost front connection
// sends the factory back to a name server.
//
// The reply: a transport type byte (0 udp, 2 ssl, else tcp) and an entry
// count byte, both signed, then per entry an IPv4 address in network order
// and a port, least significant byte first.
#ifndef QBNC_NSPROTOCOL_NSSESSIONFACTORY_H
#define QBNC_NSPROTOCOL_NSSESSIONFACTORY_H

#include "channelprotocol/APISessionFactory.h"
#include "nsprotocol/NsSession.h"

// The reply time-out of a name-server exchange.
const int TIMER_NS_REPLY = 102;
const int NS_REPLY_TIMEOUT_MS = 3000;
const int NS_REPLY_BUFFER_SIZE = 4096;
const int NS_USER_INFO_SIZE = 64;
// The buffer a front location is formed in, terminator included.
const int NS_LOCATION_SIZE = 264;
// Factory → itself, sent: ends a name-server session still open.
const int EVENT_NS_SESSION_DROP = 0x2010;

class CNsSessionFactory : public CAPISessionFactory, public CNsSessionCallback {
 public:
  CNsSessionFactory(CReactor* reactor, int maxSession);
  ~CNsSessionFactory() override;

  // A name-server location; turns name-server mode on. Before Start.
  void RegisterNameServer(const char* location);
  // The bytes sent to every name server connected. More than 64 bytes
  // are refused with a log line, and the earlier bytes stay.
  virtual void RegisterLumoUserInfo(const char* data, int length);
  // Called on the factory's thread for every front a reply lists, after
  // the front list has been emptied.
  virtual void RegisterFront(char* location) = 0;

  // A piece of the reply of the current name-server session.
  int HandlePackage(CNsPackage* package, CNsSession* session) override;
  void OnNsSessionDisconnected(int reason) override;

  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;

  CAPIConnecterManager* GetNameServerManager() const { return m_pNameServerManager; }
  const char* GetUserInfo() const { return m_szUserInfo; }
  int GetUserInfoLength() const { return m_nUserInfoLength; }
  // Factory's thread: the state of the exchange.
  bool IsNameServerMode() const { return m_bNameServerMode; }
  int GetFrontFailures() const { return m_nFrontFailures; }
  CNsSession* GetNameServerSession() const { return m_pNsSession; }

 protected:
  void AbortConnects() override;

 private:
  // A pass over the name servers, unless an exchange is under way.
  void NameServerConnectTrigger();
  // Whether a name-server connecter holds the channel.
  bool IsNameServerChannel(CChannel* channel);
  int OnNameServerChannel(CChannel* channel);
  // Parses the first length bytes of the reply buffer; true once the
  // exchange has ended.
  bool ParseReply(int length);
  // Forms the location of one front and registers it, or skips it with a
  // log line when the library cannot reach it as given.
  void AddFront(const unsigned char* entry);
  // Drops the name server's channel and session; the manager's notice
  // that follows starts the next pass.
  void DropExchange();
  // The exchange is complete: dropped, and name-server mode ends.
  void EndExchange();

  CAPIConnecterManager* m_pNameServerManager;  // owned
  CNsSession* m_pNsSession;
  CChannel* m_pNsChannel;
  bool m_bNameServerMode;
  bool m_bNameServerRegistered;
  int m_nFrontFailures;
  bool m_bHeaderAwaited;
  int m_nTransportType;
  char m_szReply[NS_REPLY_BUFFER_SIZE];
  int m_nKept;
  int m_nEntriesExpected;
  CServiceName* m_pNameServerLocation;
  char m_szUserInfo[NS_USER_INFO_SIZE];
  int m_nUserInfoLength;
  // Name-server passes are paced apart from front passes, so the fronts
  // of a reply are tried at once.
  int64_t m_nNameServerPassBegin;
};

#endif
