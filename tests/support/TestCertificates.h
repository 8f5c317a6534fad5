// Certificates made for one test: a CA the test trusts, a front
// certificate it signed for "localhost", "front.test" and 127.0.0.1, and a
// self-signed certificate for the same names that nothing trusts. Written
// as PEM files into a fresh directory, removed again with the object.
#ifndef QBNC_TESTS_SUPPORT_TESTCERTIFICATES_H
#define QBNC_TESTS_SUPPORT_TESTCERTIFICATES_H

#include <string>

struct TTlsIdentity {
  std::string certFile;
  std::string keyFile;
};

class CTestCertificates {
 public:
  CTestCertificates();
  ~CTestCertificates();
  CTestCertificates(const CTestCertificates&) = delete;
  CTestCertificates& operator=(const CTestCertificates&) = delete;

  // False when anything could not be made; the files are then missing.
  bool Ok() const { return m_bOk; }
  const std::string& CaFile() const { return m_caFile; }
  // Signed by the CA.
  const TTlsIdentity& Trusted() const { return m_trusted; }
  // Signed by itself.
  const TTlsIdentity& Untrusted() const { return m_untrusted; }

 private:
  std::string m_directory;
  std::string m_caFile;
  TTlsIdentity m_trusted;
  TTlsIdentity m_untrusted;
  bool m_bOk;
};

#endif
