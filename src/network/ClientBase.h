// A connector: opens a connection to a location and wraps it in a channel.
#ifndef QBNC_NETWORK_CLIENTBASE_H
#define QBNC_NETWORK_CLIENTBASE_H

#include <string>

class CChannel;
class CServiceName;

class CClientBase {
 public:
  CClientBase();
  virtual ~CClientBase();
  CClientBase(const CClientBase&) = delete;
  CClientBase& operator=(const CClientBase&) = delete;

  // A new connection to the location, or null with the error text set.
  virtual CChannel* Connect(CServiceName* name) = 0;
  // The channel on a socket the caller has already connected; the
  // transport's handshake runs here. The base gives null.
  virtual CChannel* Connect(CServiceName* name, int fd);
  virtual CChannel* Connect(CServiceName* name, CServiceName* name2);

  // Why the last connect failed; null after a success. Owned by the
  // connector and valid until it connects again or is destroyed.
  const char* GetErrorText() const { return m_bHasError ? m_errorText.c_str() : nullptr; }

 protected:
  void SetErrorText(const char* text);
  void ClearErrorText();

 private:
  std::string m_errorText;
  bool m_bHasError;
};

#endif
