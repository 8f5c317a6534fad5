/*
 * Builds a small PKI with OpenSSL and writes it to a fresh temporary directory: three P-256 keys,
 * a self-signed CA, a leaf signed by that CA and a self-signed leaf. The two leaves carry the same
 * subject names. Owning wrappers free every key and certificate on any early return. The
 * constructor stops at the first failure and leaves m_bOk false. The destructor removes the five
 * known files and then the directory.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>

namespace {

struct TKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TCertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
typedef std::unique_ptr<EVP_PKEY, TKeyFree> TKey;
typedef std::unique_ptr<X509, TCertFree> TCert;

// Subject alternative names shared by both leaf certificates, so the only difference between them
// is who signed them.
const char* const kFrontNames = "DNS:localhost,DNS:front.test,IP:127.0.0.1";

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // issuer supplies the issuer-side data for the extension; for a self-signed certificate it is
  // the certificate itself.
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) return false;
  bool ok = X509_add_ext(cert, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return ok;
}

// A certificate for key, issued by issuer (itself when null).
TCert MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                      bool isCa, const char* names) {
  TCert cert(X509_new());
  if (!cert) return nullptr;
  // Value 2 means an X.509 version 3 certificate, which is needed to carry extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from an hour ago to seven days ahead, so a small clock difference does not reject it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  bool ok = AddExtension(cert.get(), signer, NID_basic_constraints, isCa ? "critical,CA:TRUE" : "CA:FALSE");
  if (isCa) ok = ok && AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  if (names != nullptr) ok = ok && AddExtension(cert.get(), signer, NID_subject_alt_name, names);
  // Signs with the issuer's key, or with the certificate's own key when it is self-signed. Any
  // earlier failure skips signing.
  ok = ok && X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0;
  if (!ok) return nullptr;
  return cert;
}

bool WriteCert(const std::string& path, X509* cert) {
  FILE* file = fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool ok = PEM_write_X509(file, cert) == 1;
  // fclose is checked as well, since buffered PEM data may only fail when it is flushed.
  return fclose(file) == 0 && ok;
}

bool WriteKey(const std::string& path, EVP_PKEY* key) {
  FILE* file = fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  bool ok = PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  return fclose(file) == 0 && ok;
}

}  // namespace

CTestCertificates::CTestCertificates() : m_bOk(false) {
  char pattern[] = "/tmp/qbnc-certs-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  m_directory = pattern;
  m_caFile = m_directory + "/ca.pem";
  m_trusted = TTlsIdentity{m_directory + "/front.pem", m_directory + "/front.key"};
  m_untrusted = TTlsIdentity{m_directory + "/self.pem", m_directory + "/self.key"};

  TKey caKey(EVP_EC_gen("P-256"));
  TKey frontKey(EVP_EC_gen("P-256"));
  TKey selfKey(EVP_EC_gen("P-256"));
  if (!caKey || !frontKey || !selfKey) return;
  TCert ca = MakeCertificate(caKey.get(), "QBNC Test CA", 1, nullptr, nullptr, true, nullptr);
  if (!ca) return;
  TCert front = MakeCertificate(frontKey.get(), "localhost", 2, ca.get(), caKey.get(), false, kFrontNames);
  TCert self = MakeCertificate(selfKey.get(), "localhost", 3, nullptr, nullptr, false, kFrontNames);
  if (!front || !self) return;
  // Short-circuits: after a failed write the remaining files are not written and Ok() reports
  // false.
  m_bOk = WriteCert(m_caFile, ca.get()) && WriteCert(m_trusted.certFile, front.get()) &&
          WriteKey(m_trusted.keyFile, frontKey.get()) && WriteCert(m_untrusted.certFile, self.get()) &&
          WriteKey(m_untrusted.keyFile, selfKey.get());
}

CTestCertificates::~CTestCertificates() {
  if (m_directory.empty()) return;
  for (const std::string* file : {&m_caFile, &m_trusted.certFile, &m_trusted.keyFile, &m_untrusted.certFile,
                                  &m_untrusted.keyFile}) {
    remove(file->c_str());
  }
  // remove deletes the directory only once it is empty, hence after the files. Files that were
  // never written just fail to remove.
  remove(m_directory.c_str());
}
