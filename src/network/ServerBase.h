// An acceptor: hands out the channels of accepted connections.
#ifndef QBNC_NETWORK_SERVERBASE_H
#define QBNC_NETWORK_SERVERBASE_H

class CChannel;
class CServiceName;

class CServerBase {
 public:
  explicit CServerBase(CServiceName* name);
  virtual ~CServerBase();
  CServerBase(const CServerBase&) = delete;
  CServerBase& operator=(const CServerBase&) = delete;

  // The next accepted channel, or null.
  virtual CChannel* Accept(int wait) = 0;
  // The socket to poll for accepting.
  virtual int GetId() = 0;

  CServiceName* GetServiceName() const { return m_pServiceName; }

 protected:
  CServiceName* m_pServiceName;  // not owned
};

#endif
