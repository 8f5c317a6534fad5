// The chain of transport factories. A location is offered to each link in
// turn; the link whose transport owns the location's channel name answers,
// and a name nobody owns stops the process at the end of the chain.
#ifndef QBNC_NETWORK_NETWORKFACTORY_H
#define QBNC_NETWORK_NETWORKFACTORY_H

class CChannel;
class CClientBase;
class CServerBase;
class CServiceName;

// Places of the transports in the chain, head first. Registration sorts by
// them, so the chain does not depend on the order in which the static
// factories of different files happen to be constructed.
enum {
  TCP_FACTORY_POSITION = 1,
  SSL_FACTORY_POSITION = 2,
  SOCKS_FACTORY_POSITION = 3,
  PTOPUDP_FACTORY_POSITION = 4,
};

class CNetworkFactory {
 public:
  // Only sets the link to null, which static storage already holds, so the
  // end of the chain is usable before its own constructor has run.
  CNetworkFactory();
  virtual ~CNetworkFactory();
  CNetworkFactory(const CNetworkFactory&) = delete;
  CNetworkFactory& operator=(const CNetworkFactory&) = delete;

  virtual CServerBase* CreateServer(CServiceName* name);
  // Connects with a short-lived connector; null when the connect fails.
  virtual CChannel* CreateChannel(CServiceName* name);
  // Puts the transport (and its handshake) on an already connected socket.
  virtual CChannel* CreateChannel(CServiceName* name, int fd);
  virtual CChannel* CreateChannel(CServiceName* name, CServiceName* name2);
  // The caller owns the connector.
  virtual CClientBase* CreateClient(CServiceName* name);
  virtual CClientBase* CreateClient(CServiceName* name, CServiceName* name2);

  // True when a link from this one on makes connectors for the channel
  // name, that is exactly when CreateClient would not stop the process.
  bool TakesChannel(const char* channelName) const;
  // Stops the process, as a connect to it would, when no link takes the
  // location's channel name; a registration calls it so that a mistyped
  // scheme stops at once rather than at the first connect.
  void RefuseUnknownChannel(CServiceName* name) const;

  // The head of the chain.
  static CNetworkFactory* GetInstance();
  CNetworkFactory* GetNext() const { return m_pNext; }

 protected:
  // Links this factory in before every factory of a later position.
  void RegisterFactory(int position);
  // Whether this link's transport owns the channel name; CreateClient of
  // every link asks this and nothing else, so TakesChannel cannot disagree
  // with it. The end of the chain owns none.
  virtual bool IsOwnChannel(const char* channelName) const;

  CNetworkFactory* m_pNext;
  int m_nPosition;

 private:
  static CNetworkFactory* m_pInstance;
};

// The end of every chain.
extern CNetworkFactory g_NetworkFactory;

#endif
