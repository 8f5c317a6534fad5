// A location string parsed once into its parts:
//   scheme://host:port/path
// and for a SOCKS scheme the path names the proxy:
//   socks5://host:port/user:password@proxyhost:proxyport
#ifndef QBNC_NETWORK_SERVICENAME_H
#define QBNC_NETWORK_SERVICENAME_H

#include <string>

// A port a connection can use: htons would cut any other to another port.
inline bool IsValidPort(int port) { return port > 0 && port <= 65535; }

class CServiceName {
 public:
  // Stops the process on an empty, malformed or badly proxied location.
  explicit CServiceName(const char* location);
  virtual ~CServiceName();

  // Texts are never null; an absent part is the empty string.
  const char* GetLocation() const { return m_location.c_str(); }
  const char* GetChannelName() const { return m_channelName.c_str(); }
  const char* GetServerHost() const { return m_serverHost.c_str(); }
  int GetServerPort() const { return m_nServerPort; }
  const char* GetPath() const { return m_path.c_str(); }
  const char* GetProxyType() const { return m_proxyType.c_str(); }
  const char* GetProxyHost() const { return m_proxyHost.c_str(); }
  int GetProxyPort() const { return m_nProxyPort; }
  const char* GetUserName() const { return m_userName.c_str(); }
  const char* GetPassword() const { return m_password.c_str(); }

 private:
  void ParseProxy();

  // Each part is its own copy, sized to the text, so no part is ever cut.
  std::string m_location;
  std::string m_channelName;
  std::string m_serverHost;
  int m_nServerPort;
  std::string m_path;
  std::string m_proxyType;
  std::string m_proxyHost;
  int m_nProxyPort;
  std::string m_userName;
  std::string m_password;
};

#endif
