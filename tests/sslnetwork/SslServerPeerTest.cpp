// The TLS transport against openssl s_server, with certificates the test
// makes: a trusted front by name and by address carries bytes both ways;
// an untrusted certificate, a wrong name or address and a server stuck at
// TLS 1.1 are refused; a server that never speaks TLS times out.
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <vector>

#include "support/Loopback.h"
#include "support/PeerProcess.h"
#include "support/TestCertificates.h"
#include "support/TlsTestHelpers.h"
#include "sslnetwork/SslNetworkFactory.h"

namespace {

using namespace tlstest;

// The fixture skips the test when no openssl program is found and points the process-wide factory
// at the test CA; TearDown puts back the default trust, so later tests in the process do not
// inherit it.
class SslServerPeer : public testing::Test {
 protected:
  void SetUp() override {
    m_openssl = FindProgram("openssl");
    if (m_openssl.empty()) GTEST_SKIP() << "the openssl program is not installed: no s_server to test against";
    ASSERT_TRUE(m_certs.Ok());
    ASSERT_TRUE(CSslNetworkFactory::m_instance.SetTrustFile(m_certs.CaFile().c_str()));
  }
  void TearDown() override { CSslNetworkFactory::m_instance.SetTrustFile(nullptr); }

  // Starts s_server for one connection; its port, or -1.
  int StartServer(const TTlsIdentity& identity, const std::vector<std::string>& extra = {}) {
    // The port 0 lets the system choose a free port, and -naccept 1 makes s_server serve one
    // connection, which is why each loop below stops the server and starts a new one.
    std::vector<std::string> argv = {m_openssl, "s_server", "-accept", "127.0.0.1:0", "-cert", identity.certFile,
                                     "-key", identity.keyFile, "-naccept", "1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    if (!m_server.Start(argv)) return -1;
    const std::string mark = "ACCEPT 127.0.0.1:";
    if (!m_server.WaitForOutput(mark)) return -1;
    std::string output = m_server.Output();
    size_t at = output.find(mark) + mark.size();
    while (output.find('\n', at) == std::string::npos) {
      if (!m_server.WaitForOutput(output + "\n")) break;
      output = m_server.Output();
    }
    return atoi(output.c_str() + at);
  }

  std::string m_openssl;
  CTestCertificates m_certs;
  CPeerProcess m_server;
};

TEST_F(SslServerPeer, ATrustedFrontByNameOrAddressCarriesBytesBothWays) {
  for (const char* host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    m_server.Stop();
    int port = StartServer(m_certs.Trusted());
    ASSERT_GT(port, 0) << m_server.Output();
    int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    // The host in the location is what the certificate is checked against; the same trusted
    // certificate must pass both under a name and under an address.
    THandshake handshake = Handshake("ssl://" + std::string(host) + ":" + std::to_string(port), fd);
    ASSERT_NE(handshake.channel, nullptr) << handshake.error;
    EXPECT_EQ(handshake.verifyResult, X509_V_OK);

    ASSERT_TRUE(WriteChannel(handshake.channel.get(), "ping from the client\n"));
    EXPECT_TRUE(m_server.WaitForOutput("ping from the client")) << m_server.Output();
    ASSERT_TRUE(m_server.WriteInput("pong from the server\n"));
    // The 21 bytes are exactly "pong from the server" and its newline, written to s_server's input
    // and relayed to the client.
    EXPECT_EQ(ReadChannel(handshake.channel.get(), 21), "pong from the server\n");
    handshake.channel->Disconnect();
  }
}

TEST_F(SslServerPeer, RefusesAFrontItCannotVerify) {
  struct TCase {
    const char* what;
    bool trusted;
    const char* host;
    long verifyResult;
  };
  // Each case is refused for its own reason, and the verify result tells which one: an untrusted
  // self-signed certificate fails at depth zero, while a trusted certificate fails when it is
  // reached by a name or an address it does not carry.
  const TCase cases[] = {
      {"self-signed", false, "localhost", X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
      {"another name", true, "other.test", X509_V_ERR_HOSTNAME_MISMATCH},
      {"another address", true, "127.0.0.2", X509_V_ERR_IP_ADDRESS_MISMATCH},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    m_server.Stop();
    int port = StartServer(c.trusted ? m_certs.Trusted() : m_certs.Untrusted());
    ASSERT_GT(port, 0) << m_server.Output();
    int fd = ConnectTo(port);
    ASSERT_GE(fd, 0);
    THandshake handshake = Handshake("ssl://" + std::string(c.host) + ":" + std::to_string(port), fd);
    EXPECT_EQ(handshake.channel, nullptr);
    EXPECT_EQ(handshake.error, "Can not connect to SSL server");
    EXPECT_EQ(handshake.verifyResult, c.verifyResult);
    // On failure no channel holds the descriptor, so the test closes it itself.
    close(fd);
  }
}

TEST_F(SslServerPeer, RefusesAServerThatSpeaksNothingAboveTls11) {
  // These options hold the server at TLS 1.1 and lower the security level so that OpenSSL still
  // offers ciphers for that version; the client's minimum of TLS 1.2, checked in the test below,
  // leaves no version the two share.
  int port = StartServer(m_certs.Trusted(), {"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"});
  ASSERT_GT(port, 0) << m_server.Output();
  int fd = ConnectTo(port);
  ASSERT_GE(fd, 0);
  THandshake handshake = Handshake("ssl://localhost:" + std::to_string(port), fd);
  EXPECT_EQ(handshake.channel, nullptr);
  EXPECT_EQ(handshake.error, "Can not connect to SSL server");
  // Not a certificate matter: the versions never met.
  EXPECT_EQ(handshake.verifyResult, X509_V_OK);
  close(fd);
}

// What every connection inherits from the shared context, with the
// default trust and with a trust file: nothing older than TLS 1.2, and a
// front that fails verification is refused.
TEST(SslContext, RefusesVersionsBelowTls12AndVerifiesTheFront) {
  CTestCertificates certs;
  ASSERT_TRUE(certs.Ok());
  for (bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "trust file" : "default trust");
    ASSERT_TRUE(CSslNetworkFactory::m_instance.SetTrustFile(withFile ? certs.CaFile().c_str() : nullptr));
    // The test frees the context it gets, so each AcquireContext hands over a reference the caller
    // must release. The checks repeat on a fresh SSL object to show that every connection inherits
    // the settings.
    SSL_CTX* context = CSslNetworkFactory::m_instance.AcquireContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(SSL_CTX_get_min_proto_version(context), TLS1_2_VERSION);
    EXPECT_EQ(SSL_CTX_get_verify_mode(context), SSL_VERIFY_PEER);
    SSL* ssl = SSL_new(context);
    ASSERT_NE(ssl, nullptr);
    EXPECT_EQ(SSL_get_min_proto_version(ssl), TLS1_2_VERSION);
    EXPECT_EQ(SSL_get_verify_mode(ssl), SSL_VERIFY_PEER);
    SSL_free(ssl);
    SSL_CTX_free(context);
  }
  CSslNetworkFactory::m_instance.SetTrustFile(nullptr);
}

TEST(SslHandshake, AServerThatNeverSpeaksTlsTimesOut) {
  CLoopbackListener silent;  // completes TCP connects and never answers
  int fd = ConnectTo(silent.GetPort());
  ASSERT_GE(fd, 0);
  // A 300 ms limit keeps the test short; it is put back right after the handshake because the
  // timeout is process-wide.
  CSslClient::SetHandshakeTimeout(300);
  THandshake handshake = Handshake(silent.Location("ssl"), fd);
  CSslClient::SetHandshakeTimeout(DEFAULT_SSL_HANDSHAKE_MS);
  EXPECT_EQ(handshake.channel, nullptr);
  EXPECT_EQ(handshake.error, "Connect to SSL server timeout");
  close(fd);
}

}  // namespace
