// The API session factory with name-server support: in name-server mode
// the connect thread connects a name server, the exchange on the factory's
// reactor thread turns its reply into front locations, and then the fronts
// are connected as usual.
#ifndef QBNC_NSPROTOCOL_NSSESSIONFACTORY_H
#define QBNC_NSPROTOCOL_NSSESSIONFACTORY_H

#include "channelprotocol/APISessionFactory.h"

// The reply time-out of a name-server exchange.
const int TIMER_NS_REPLY = 102;

class CNsSessionFactory : public CAPISessionFactory {
 public:
  CNsSessionFactory(CReactor* reactor, int maxSession);
  ~CNsSessionFactory() override;

  // A name-server location; turns name-server mode on. Before Start.
  void RegisterNameServer(const char* location);
  // The bytes sent to every name server connected (at most 64).
  virtual void RegisterLumoUserInfo(const char* data, int length);
  // Called on the factory's thread for every front a reply lists.
  virtual void RegisterFront(char* location) = 0;

  void OnTimer(int timerId) override;
  int HandleEvent(int eventId, unsigned int param, void* data) override;

  CAPIConnecterManager* GetNameServerManager() const { return m_pNameServerManager; }
  const char* GetUserInfo() const { return m_szUserInfo; }
  int GetUserInfoLength() const { return m_nUserInfoLength; }

 protected:
  void AbortConnects() override;

 private:
  CAPIConnecterManager* m_pNameServerManager;  // owned
  bool m_bNameServerMode;
  bool m_bNameServerRegistered;
  char m_szUserInfo[64];
  int m_nUserInfoLength;
};

#endif
