#include "sslnetwork/SslChannel.h"

#include <openssl/err.h>
#include <unistd.h>

CSslChannel::CSslChannel(SSL* ssl, int fd) : CTcpChannel(fd), m_pSSL(ssl), m_bFailed(false) {}

CSslChannel::~CSslChannel() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pSSL == nullptr) return;
  if (IsConnected() && !m_bFailed) {
    ERR_clear_error();
    SSL_shutdown(m_pSSL);
  }
  SSL_free(m_pSSL);
  m_pSSL = nullptr;
  ERR_clear_error();
}

bool CSslChannel::HasPendingInput() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_pSSL != nullptr && SSL_pending(m_pSSL) > 0;
}

bool CSslChannel::ShortReadDrains() { return false; }

int CSslChannel::ReadImp(int size, char* buffer) {
  if (size <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pSSL == nullptr) return -1;
  int total = 0;
  // Take what OpenSSL already decrypted as well: the socket will not
  // report it readable.
  while (total < size) {
    ERR_clear_error();
    int n = SSL_read(m_pSSL, buffer + total, size - total);
    if (n > 0) {
      total += n;
      if (SSL_pending(m_pSSL) <= 0) break;
      continue;
    }
    int error = SSL_get_error(m_pSSL, n);
    if (error == SSL_ERROR_NONE) return total > 0 ? total : n;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return total;
    // The peer's close notification ends the connection as well; it may
    // still be answered with one of ours.
    if (error != SSL_ERROR_ZERO_RETURN) m_bFailed = true;
    // Bytes read before the error are delivered; the error shows again on
    // the next read.
    return total > 0 ? total : -1;
  }
  return total;
}

int CSslChannel::WriteImp(int length, char* data) {
  if (length <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pSSL == nullptr) return -1;
  ERR_clear_error();
  int n = SSL_write(m_pSSL, data, length);
  if (n > 0) return n;
  int error = SSL_get_error(m_pSSL, n);
  if (error == SSL_ERROR_NONE) return n;
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return 0;
  m_bFailed = true;
  return -1;
}

bool CSslChannel::DisconnectImp() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pSSL != nullptr && !m_bFailed) {
    // One call: the socket does not block, and the close notification is
    // all the peer needs; its answer is not waited for.
    ERR_clear_error();
    SSL_shutdown(m_pSSL);
    ERR_clear_error();
  }
  close(GetId());
  return false;
}
