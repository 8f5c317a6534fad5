/*
 * Tests login and authentication of the user API against a test front. The login test shows which
 * login fields the API sets itself (trading day, product and protocol info, cleared IP, the
 * session interface's MAC) and the dissemination fields it adds, one per subscribed series, with
 * resume numbers taken from counting files. CMacApi records each GetEthernetMAC result, on
 * loopback and inside veth namespaces. CAuthDispatchApi routes authentication responses to
 * OnRspAuthenticate. A front package handler then plays the challenge exchange, and the test
 * checks what is sent and what reaches the application.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cctype>
#include <climits>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datastruct/Date.h"
#include "support/AuthAnswer.h"
#include "support/FrontCodec.h"
#include "userapi/ApiOnFront.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "userapi/RequestCases.h"
#include "userapi/VethNamespace.h"

using namespace requestcases;
using namespace requesttests;
using ZVKGlobal::CQuarnQbncReqAuthenticateField;
using ZVKGlobal::CQuarnQbncReqUserLoginField;

namespace {

// Transaction ids and field ids as the front decodes them; the authentication response tid is the
// request tid + 1.
const unsigned kTidReqUserLogin = 0x3000;
const unsigned kTidReqAuthenticate = 0x3010;
const unsigned kTidRspAuthenticate = 0x3011;
const unsigned kFidReqUserLogin = 0x1002;
const unsigned kFidDissemination = 0x1001;
const unsigned kFidAuthenticationInfo = 0x1012;
const unsigned kFidRspInfo = 0x0000;

TMembers Members(void (*describe)(TMembers&)) {
  TMembers members;
  describe(members);
  return members;
}

// A text member up to its NUL.
std::string Text(const char* member, size_t size) { return std::string(member, strnlen(member, size)); }

// Raw bytes of the whole member, bytes after any NUL included.
std::string Bytes(const void* data, size_t size) { return std::string(static_cast<const char*>(data), size); }

// A counting file: phase (16 bits) and count (32 bits), big-endian.
void WriteCountingFile(const std::string& path, unsigned phase, unsigned count) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Six bytes in all: a 2-byte phase followed by a 4-byte count.
  out << front::Be16(phase) << front::Be32(count);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The hardware address the kernel gives for an interface, as the login
// writes it.
std::string SysfsMAC(const std::string& name) {
  // sysfs gives lowercase hex with a trailing newline; it is trimmed and uppercased to compare
  // with the login's text.
  std::string text = ReadFile("/sys/class/net/" + name + "/address");
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// ---- Login ----

struct TResumeCase {
  const char* name;
  int privateType;  // -1: not subscribed
  int publicType;
  // Per series: ReceivedAndNow subscribes private with type 1, resuming series 2 at the stored 57,
  // and public with type 2, giving series 3 -1; type 0 gives 0, and series 1 and 4 always go out
  // with 0.
  std::vector<std::pair<int, int>> expected;  // series, SequenceNo
};

void PrintTo(const TResumeCase& c, std::ostream* os) { *os << c.name; }

class LoginThreaded : public ::testing::TestWithParam<TResumeCase> {};

const char kTradingDay[] = "20261215";

ZVKGlobal::CQuarnQbncUserApi* MakeWithStoredCounts(const std::string& prefix) {
  // All three files carry the phase of kTradingDay, which the login is expected to send as its
  // TradingDay; private holds 57 and public 9.
  unsigned phase = CDate::DateToLong(kTradingDay);
  WriteCountingFile(prefix + "TradingDay.con", phase, 0);
  WriteCountingFile(prefix + "Private.con", phase, 57);
  WriteCountingFile(prefix + "Public.con", phase, 9);
  return ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(prefix.c_str(), false, false);
}

TEST_P(LoginThreaded, FillsInItsOwnFieldsAndResumesEverySubscribedSeries) {
  const TResumeCase& c = GetParam();
  CApiOnFront m(&MakeWithStoredCounts);
  if (c.privateType >= 0) m.api->SubscribePrivateTopic(static_cast<ZVKGlobal::QUARN_TE_RESUME_TYPE>(c.privateType));
  if (c.publicType >= 0) m.api->SubscribePublicTopic(static_cast<ZVKGlobal::QUARN_TE_RESUME_TYPE>(c.publicType));

  TMembers members = Members(&MembersOfReqUserLogin);
  CRecordBytes record(sizeof(CQuarnQbncReqUserLoginField));
  FillVaried(record, members, 5);
  CQuarnQbncReqUserLoginField* login = As<CQuarnQbncReqUserLoginField>(record);
  // These members are ones the API replaces; the checks below show that these values are not what
  // goes out.
  memcpy(login->TradingDay, "19990101", 9);
  memcpy(login->InterfaceProductInfo, "ItsOwn", 7);
  memcpy(login->ProtocolInfo, "Other 1", 8);
  memcpy(login->MacAddress, "11:22:33:44:55:66", 18);
  memcpy(login->ClientIPAddress, "10.1.2.3", 9);
  memcpy(login->Password, "pass-word", 10);  // bytes after the NUL stay varied
  memcpy(login->OneTimePassword, "one-time", 9);
  // Snapshot of the whole record, to show that the login leaves the caller's buffer unchanged.
  std::string given = Bytes(record.Data(), record.Size());

  // Refused without a session, and never queued: only the later login turns up at the front.
  EXPECT_EQ(m.api->ReqUserLogin(login, 77), -1) << "without a session";
  ASSERT_TRUE(m.Start());
  ASSERT_EQ(m.api->ReqUserLogin(login, -77), 0);
  EXPECT_EQ(Bytes(record.Data(), record.Size()), given) << "the caller's record is left alone";

  ASSERT_TRUE(m.front.WaitForPackages(1));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), 1u) << "the login without a session never goes out";
  const front::TPackage& p = packages[0];
  EXPECT_EQ(p.tid, kTidReqUserLogin);
  // Series 0 and number 0: the login is sent directly, outside the numbered request flows.
  EXPECT_EQ(p.series, 0) << "sent directly, outside the request flows";
  EXPECT_EQ(p.number, 0u);
  EXPECT_EQ(p.chain, 'L');
  EXPECT_EQ(p.version, 0x14);
  EXPECT_EQ(p.requestId, static_cast<uint32_t>(-77));
  std::vector<TField> fields = Fields(p.body);
  // The login field plus one dissemination field per expected series.
  ASSERT_EQ(fields.size(), 1 + c.expected.size());
  EXPECT_EQ(p.fieldCount, static_cast<int>(fields.size()));

  ASSERT_EQ(fields[0].id, kFidReqUserLogin);
  ASSERT_EQ(fields[0].stream.size(), StreamSize(members));
  CRecordBytes sentBytes(sizeof(CQuarnQbncReqUserLoginField));
  DecodeStream(fields[0].stream, sentBytes, members);
  const CQuarnQbncReqUserLoginField* sent = As<CQuarnQbncReqUserLoginField>(sentBytes);
  EXPECT_EQ(Text(sent->TradingDay, 9), kTradingDay);
  // Product and protocol info get fixed texts and ClientIPAddress is cleared, whatever the caller
  // gave.
  EXPECT_EQ(Text(sent->InterfaceProductInfo, 11), "QUARN User");
  EXPECT_EQ(Text(sent->ProtocolInfo, 11), "QBNC 20");
  EXPECT_EQ(sent->ClientIPAddress[0], '\0');
  // The session runs on loopback, whose hardware address is all zeros.
  EXPECT_EQ(Text(sent->MacAddress, 21), SysfsMAC("lo"));
  EXPECT_EQ(Text(sent->MacAddress, 21), "00:00:00:00:00:00");
  // Everything else goes out exactly as given, bytes after NULs included.
#define SAME(member) EXPECT_EQ(Bytes(sent->member, sizeof(sent->member)), Bytes(login->member, sizeof(login->member)))
  SAME(BrokerID);
  SAME(UserID);
  SAME(Password);
  SAME(UserProductInfo);
  SAME(OneTimePassword);
  SAME(Remark);
  EXPECT_EQ(sent->Lang, login->Lang);
#undef SAME

  for (size_t i = 0; i < c.expected.size(); i++) {
    SCOPED_TRACE(i);
    ASSERT_EQ(fields[1 + i].id, kFidDissemination);
    // Each dissemination field is 6 bytes: a 16-bit series and a 32-bit sequence number.
    ASSERT_EQ(fields[1 + i].stream.size(), 6u);
    EXPECT_EQ(static_cast<int>(front::Get16(fields[1 + i].stream, 0)), c.expected[i].first);
    // Cast to int so that an expected -1 compares with the unsigned 32-bit value.
    EXPECT_EQ(static_cast<int>(front::Get32(fields[1 + i].stream, 2)), c.expected[i].second);
  }
}

// Private.con holds 57 and Public.con 9; series 1 and 4 have received
// nothing on the session yet.
INSTANTIATE_TEST_SUITE_P(
    ResumeTypes, LoginThreaded,
    ::testing::Values(TResumeCase{"NoTopic", -1, -1, {{1, 0}, {4, 0}}},
                      TResumeCase{"ReceivedAndNow", 1, 2, {{1, 0}, {2, 57}, {3, -1}, {4, 0}}},
                      TResumeCase{"StartAndReceived", 0, 1, {{1, 0}, {2, 0}, {3, 9}, {4, 0}}},
                      TResumeCase{"NowAndStart", 2, 0, {{1, 0}, {2, -1}, {3, 0}, {4, 0}}},
                      TResumeCase{"PublicOnly", -1, 1, {{1, 0}, {3, 9}, {4, 0}}}),
    [](const ::testing::TestParamInfo<TResumeCase>& info) { return std::string(info.param.name); });

// The MacAddress of the next login read from the front's side of the
// connection; "(no login)" when none comes.
std::string ReadLoginMac(int connection, front::CFrameReader& reader) {
  // Drains every whole frame buffered so far, then reads more. It stops on the first login found
  // in a data frame (type 2), and returns "(no login)" on a poll timeout, end of file or read
  // error.
  pollfd reading = {connection, POLLIN, 0};
  for (;;) {
    front::TFrame frame;
    while (reader.Next(frame)) {
      front::TPackage p;
      // Frames of any other type, unparsable content and other transactions are skipped.
      if (frame.type != 2 || !front::ParseDataContent(frame.content, p) || p.tid != kTidReqUserLogin) continue;
      std::vector<TField> fields = Fields(p.body);
      if (fields.empty() || fields[0].id != kFidReqUserLogin) continue;
      CRecordBytes sent(sizeof(CQuarnQbncReqUserLoginField));
      DecodeStream(fields[0].stream, sent, Members(&MembersOfReqUserLogin));
      return Text(As<CQuarnQbncReqUserLoginField>(sent)->MacAddress, 21);
    }
    if (poll(&reading, 1, kWaitMs) != 1) return "(no login)";
    char buffer[4096];
    ssize_t n = read(connection, buffer, sizeof(buffer));
    if (n <= 0) return "(no login)";
    reader.Append(buffer, static_cast<size_t>(n));
  }
}

// The login of a session over a veth end carries that end's hardware
// address. In a child process, in a network namespace of its own.
int LoginOnVethChild(int report, bool) {
  using namespace vethnamespace;
  // Every end is tried, and each mismatch is reported through report before the child's result
  // turns to 1.
  bool ok = true;
  for (const TEnd& end : kEnds) {
    // A bare listener on the end's address: the login is the only package
    // the front needs to see.
    std::string location;
    int listener = ListenOn(end.address, &location);
    if (listener < 0) {
      Say(report, std::string("no listener on ") + end.address + "\n");
      return 1;
    }
    CTempDirectory dir;
    CRequestSpi spi;
    int connection = -1;
    ZVKGlobal::CQuarnQbncUserApi* api = StartOnListener(listener, location, dir, spi, &connection);
    std::string mac = "(no login)";
    if (connection >= 0 && spi.WaitConnected(1)) {
      // An all-zero login, since only the MacAddress the API writes matters here.
      CQuarnQbncReqUserLoginField login;
      memset(&login, 0, sizeof(login));
      front::CFrameReader reader;
      if (api->ReqUserLogin(&login, 3) == 0) mac = ReadLoginMac(connection, reader);
    }
    api->Release();
    if (connection >= 0) close(connection);
    close(listener);
    if (mac != end.mac) {
      Say(report, std::string(end.name) + ": " + mac + "\n");
      ok = false;
    }
  }
  return ok ? 0 : 1;
}

TEST(LoginOnVethThreaded, CarriesTheHardwareAddressOfTheSessionsInterface) {
  QBNC_RUN_IN_VETH_NAMESPACE(LoginOnVethChild);
}

// What the search for the session's interface gave each login, as the
// login calls it: on the caller's thread, under the request lock.
class CMacApi : public ZVKGlobal::CQuarnQbncUserApiImpl {
 public:
  using CQuarnQbncUserApiImpl::CQuarnQbncUserApiImpl;
  // Records each call's result and the text written into mac (read up to 64 bytes), then passes
  // the result on unchanged.
  int GetEthernetMAC(char* mac) override {
    int result = CQuarnQbncUserApiImpl::GetEthernetMAC(mac);
    found.push_back({result, std::string(mac, strnlen(mac, 64))});
    return result;
  }
  std::vector<std::pair<int, std::string>> found;
};

CMacApi* MakeMacApi(const std::string& prefix) {
  signal(SIGUSR1, ZVKGlobal::sig_api_handler);
  // Builds the subclass directly on its own CSelectReactor, so its override takes part in logins.
  return new CMacApi(prefix.c_str(), new CSelectReactor, false, false);
}

typedef std::vector<std::pair<int, std::string>> TFound;

TEST(EthernetMACOfSessionThreaded, MinusOneWithoutSessionAndZeroWithTheLoopbackAddress) {
  CMacApi* api = nullptr;
  // The factory also stores the subclass pointer so the test can read found.
  CApiOnFront m([&](const std::string& prefix) { return api = MakeMacApi(prefix); });
  CQuarnQbncReqUserLoginField login;
  memset(&login, 0, sizeof(login));
  EXPECT_EQ(m.api->ReqUserLogin(&login, 1), -1);
  // Even without a session the MAC search runs once; it returns -1 and writes nothing.
  EXPECT_EQ(api->found, (TFound{{-1, ""}})) << "no session: nothing written";
  ASSERT_TRUE(m.Start());
  ASSERT_EQ(m.api->ReqUserLogin(&login, 2), 0);
  EXPECT_EQ(api->found, (TFound{{-1, ""}, {0, "00:00:00:00:00:00"}}));
}

// A session whose local address no interface holds any more (taken off
// after the connection was made): -1, and the login's address stays empty.
int AddressGoneChild(int report, bool) {
  using namespace vethnamespace;
  const TEnd& end = kEnds[0];
  std::string location;
  int listener = ListenOn(end.address, &location);
  if (listener < 0) {
    Say(report, std::string("no listener on ") + end.address + "\n");
    return 1;
  }
  CTempDirectory dir;
  CRequestSpi spi;
  CMacApi* api = MakeMacApi(dir.Prefix());
  api->RegisterSpi(&spi);
  // RegisterFront takes a mutable char*, hence a NUL-terminated copy.
  std::vector<char> text(location.begin(), location.end());
  text.push_back('\0');
  api->RegisterFront(text.data());
  api->Init();
  pollfd waiting = {listener, POLLIN, 0};
  // accept only once the listener turns readable within kWaitMs; otherwise connection stays -1.
  int connection = poll(&waiting, 1, kWaitMs) == 1 ? accept(listener, nullptr, nullptr) : -1;
  bool ok = connection >= 0 && spi.WaitConnected(1);
  CQuarnQbncReqUserLoginField login;
  memset(&login, 0, sizeof(login));
  front::CFrameReader reader;
  std::string mac = ok && api->ReqUserLogin(&login, 1) == 0 ? ReadLoginMac(connection, reader) : "(no login)";
  if (mac != end.mac) {
    Say(report, "before: " + mac + "\n");
    ok = false;
  }
  // Removes the address of the interface the session is on, while the connection stays open.
  if (ok && system("ip addr del 10.213.0.1/24 dev qbncv0") != 0) {
    Say(report, "the address could not be taken off\n");
    ok = false;
  }
  // The login still goes out on the session (no route now carries it).
  if (ok && api->ReqUserLogin(&login, 2) != 0) {
    Say(report, "no session for the second login\n");
    ok = false;
  }
  // The first login found the end's MAC with 0; the second found no interface and gave -1 and an
  // empty text.
  TFound expected{{0, end.mac}, {-1, ""}};
  if (ok && api->found != expected) {
    std::string seen;
    for (const auto& f : api->found) seen += std::to_string(f.first) + " '" + f.second + "' ";
    Say(report, "found: " + seen + "\n");
    ok = false;
  }
  api->Release();
  if (connection >= 0) close(connection);
  close(listener);
  return ok ? 0 : 1;
}

TEST(EthernetMACOfSessionThreaded, MinusOneWhenNoInterfaceHoldsTheSessionsAddress) {
  QBNC_RUN_IN_VETH_NAMESPACE(AddressGoneChild);
}

// ---- Authentication ----

// Authentication responses go to the engine, as the response dispatch
// hands them over; everything else to the dispatch.
class CAuthDispatchApi : public ZVKGlobal::CQuarnQbncUserApiImpl {
 public:
  using CQuarnQbncUserApiImpl::CQuarnQbncUserApiImpl;
  // Only the authentication response tid is diverted; all other packages keep the normal dispatch.
  void HandleResponse(CQBNCPackage* package, unsigned short series) override {
    if (package->m_QBNCHeader.TransactionId == kTidRspAuthenticate)
      OnRspAuthenticate(package, series);
    else
      CQuarnQbncUserApiImpl::HandleResponse(package, series);
  }
};

ZVKGlobal::CQuarnQbncUserApi* MakeAuthApi(const std::string& prefix) {
  signal(SIGUSR1, ZVKGlobal::sig_api_handler);
  return new CAuthDispatchApi(prefix.c_str(), new CSelectReactor, false, false);
}

struct TAuthInfo {
  char BrokerID[11];
  char UserID[16];
  char UserProductInfo[11];
  char AuthInfo[129];
  int IsResult;
  char Lang;
};
// The overlay must match the library's record byte for byte, or As<TAuthInfo> would read the wrong
// offsets.
static_assert(sizeof(TAuthInfo) == sizeof(CQBNAuthenticationInfoField), "authentication record layout");

CRecordBytes AuthRecord(const std::string& broker, const std::string& user, const std::string& product,
                        const std::string& info, int isResult, char lang) {
  CRecordBytes record(sizeof(TAuthInfo));
  TAuthInfo* r = As<TAuthInfo>(record);
  // Each copy is cut to its member; a value as long as the member gets no NUL.
  memcpy(r->BrokerID, broker.data(), std::min(broker.size(), sizeof(r->BrokerID)));
  memcpy(r->UserID, user.data(), std::min(user.size(), sizeof(r->UserID)));
  memcpy(r->UserProductInfo, product.data(), std::min(product.size(), sizeof(r->UserProductInfo)));
  memcpy(r->AuthInfo, info.data(), std::min(info.size(), sizeof(r->AuthInfo)));
  r->IsResult = isResult;
  r->Lang = lang;
  return record;
}

std::string AuthField(const CRecordBytes& record) {
  return front::Field(kFidAuthenticationInfo, EncodeStream(record, Members(&MembersOfAuthenticationInfo)));
}

std::string RspInfoField(int errorId, const std::string& message) {
  CRecordBytes record(sizeof(CQBNRspInfoField));
  CQBNRspInfoField* r = As<CQBNRspInfoField>(record);
  r->ErrorID = errorId;
  // One byte short of the member, so the message never fills ErrorMsg completely.
  memcpy(r->ErrorMsg, message.data(), std::min(message.size(), sizeof(r->ErrorMsg) - 1));
  return front::Field(kFidRspInfo, EncodeStream(record, Members(&MembersOfRspInfo)));
}

// The authentication record of a request, read by the front.
bool ReadAuth(const front::TPackage& p, TAuthInfo& out) {
  std::vector<TField> fields = Fields(p.body);
  if (fields.size() != 1 || fields[0].id != kFidAuthenticationInfo) return false;
  CRecordBytes record(sizeof(TAuthInfo));
  DecodeStream(fields[0].stream, record, Members(&MembersOfAuthenticationInfo));
  memcpy(&out, record.Data(), sizeof(out));
  // Decodes in any case, but reports false when the stream length differs from the member list's.
  return fields[0].stream.size() == StreamSize(Members(&MembersOfAuthenticationInfo));
}

std::string Challenge(unsigned seed) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+/";
  std::string text;
  // A deterministic 128-character text from a 64-character alphabet, varied by the seed; for seed
  // 0 it starts '0', '7'.
  for (unsigned i = 0; i < 128; i++) text += kChars[(i * 7 + seed * 13 + i / 5) % 64];
  return text;
}

struct TAuthCase {
  const char* name;
  std::string authCode;  // up to 17 bytes, as the record holds it
  std::string key;       // what the front expects as the key
};

void PrintTo(const TAuthCase& c, std::ostream* os) { *os << c.name; }

class AuthenticationThreaded : public ::testing::TestWithParam<TAuthCase> {};

// The whole exchange: request, challenge, answer, final result; the front
// checks the answer with OpenSSL, and the application hears only the end.
TEST_P(AuthenticationThreaded, AnswersTheChallengeAndReportsOnlyTheResult) {
  const TAuthCase& c = GetParam();
  // The challenge varies with the code's length, so the two cases answer different challenges.
  const std::string challenge = Challenge(static_cast<unsigned>(c.authCode.size()));
  CApiOnFront m(&MakeAuthApi);

  std::mutex lock;
  std::vector<front::TPackage> requests;
  std::vector<TAuthInfo> records;
  bool answerRight = false;
  uint32_t dialogNumber = 0;
  // Only authentication requests are handled. The first gets a challenge (IsResult 0, Lang 'x');
  // the second is judged against ExpectedAuthAnswer and gets a result (IsResult 1) plus RspInfo 0
  // or 17. Each reply goes out under the request id + 1000.
  m.front.SetPackageHandler([&](CTestFront& front, const front::TPackage& p) {
    if (p.tid != kTidReqAuthenticate) return;
    TAuthInfo info;
    bool read = ReadAuth(p, info);
    std::lock_guard<std::mutex> guard(lock);
    requests.push_back(p);
    records.push_back(info);
    // A request whose record did not read back whole is recorded but never answered.
    if (!read) return;
    front::TPackage reply;
    reply.tid = kTidRspAuthenticate;
    reply.series = 1;
    // The front's own numbering of its replies on series 1.
    reply.number = ++dialogNumber;
    reply.requestId = p.requestId + 1000;
    if (requests.size() == 1) {
      reply.body = AuthField(AuthRecord("front-brk", "front-user", "front-prd", challenge, 0, 'x'));
    } else {
      answerRight = Text(info.AuthInfo, sizeof(info.AuthInfo)) == ExpectedAuthAnswer(c.key, challenge);
      reply.body = AuthField(AuthRecord("front-brk", "front-user", "front-prd", "", 1, 'x')) +
                   RspInfoField(answerRight ? 0 : 17, answerRight ? "" : "wrong answer");
    }
    front.SendPackage(reply);
  });
  // A login made from the callback sees the challenge counted, not yet the
  // result whose callback runs.
  int loginResult = 1;
  // The callback fires once the result arrives; the login it makes must still show one counted
  // package (the challenge) on series 1.
  m.spi.onAuthenticate = [&] {
    CQuarnQbncReqUserLoginField login;
    memset(&login, 0, sizeof(login));
    loginResult = m.api->ReqUserLogin(&login, 9);
  };
  ASSERT_TRUE(m.Start());

  CQuarnQbncReqAuthenticateField request;
  memset(&request, 0, sizeof(request));
  // Identity members filled to their full width; the check below shows the last character replaced
  // by NUL when sent.
  memcpy(request.BrokerID, "BROKER-0123", 11);                 // 11 characters, no NUL
  memcpy(request.UserID, "user-0123456789A", 16);             // 16 characters, no NUL
  memcpy(request.UserProductInfo, "prod\0trail", 10);         // bytes after a NUL
  memcpy(request.AuthCode, c.authCode.data(), c.authCode.size());
  ASSERT_EQ(m.api->ReqAuthenticate(&request, 4711), 0);

  ASSERT_TRUE(m.spi.WaitAuth(1));
  // Two authentication requests, then the login from the callback.
  ASSERT_TRUE(m.front.WaitForPackages(3));  // two authentication requests and the login
  std::vector<CRequestSpi::TAuthResult> results = m.spi.Auth();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].hasRecord);
  EXPECT_EQ(Text(results[0].record.BrokerID, 11), "front-brk");
  EXPECT_EQ(Text(results[0].record.UserID, 16), "front-user");
  EXPECT_EQ(Text(results[0].record.UserProductInfo, 11), "front-prd");
  ASSERT_TRUE(results[0].hasInfo);
  EXPECT_EQ(results[0].info.ErrorID, 0);
  // 4711 goes out, the challenge comes back under 5711, the answer is sent under 5711, and the
  // result returns under 6711.
  EXPECT_EQ(results[0].requestId, 4711 + 2000);
  EXPECT_TRUE(results[0].isLast);

  std::lock_guard<std::mutex> guard(lock);
  EXPECT_TRUE(answerRight);
  ASSERT_EQ(requests.size(), 2u);
  // The first request: the identity cut to its members, nothing else.
  EXPECT_EQ(requests[0].series, 1);
  EXPECT_EQ(requests[0].number, 1u);
  EXPECT_EQ(requests[0].chain, 'L');
  EXPECT_EQ(requests[0].version, 0x14);
  EXPECT_EQ(requests[0].requestId, 4711u);
  EXPECT_EQ(Bytes(records[0].BrokerID, 11), std::string("BROKER-012\0", 11));
  EXPECT_EQ(Bytes(records[0].UserID, 16), std::string("user-0123456789\0", 16));
  EXPECT_EQ(Bytes(records[0].UserProductInfo, 11), std::string("prod\0\0\0\0\0\0\0", 11));
  // The first request carries no answer: AuthInfo, IsResult and Lang all go out zeroed.
  EXPECT_EQ(Bytes(records[0].AuthInfo, 129), std::string(129, '\0'));
  EXPECT_EQ(records[0].IsResult, 0);
  EXPECT_EQ(records[0].Lang, '\0');
  // The answer: the challenge's record with the answer in place, under the
  // challenge's request id.
  EXPECT_EQ(requests[1].series, 1);
  EXPECT_EQ(requests[1].number, 2u);
  EXPECT_EQ(requests[1].requestId, 4711u + 1000);
  EXPECT_EQ(Text(records[1].BrokerID, 11), "front-brk");
  EXPECT_EQ(Text(records[1].UserID, 16), "front-user");
  EXPECT_EQ(records[1].IsResult, 0);
  EXPECT_EQ(records[1].Lang, 'x');
  // The answer is followed by one NUL in the 129-byte member, so ExpectedAuthAnswer is 128
  // characters here.
  EXPECT_EQ(Bytes(records[1].AuthInfo, 129), ExpectedAuthAnswer(c.key, challenge) + std::string(1, '\0'));

  // The login from the callback: series 1 has counted the challenge.
  EXPECT_EQ(loginResult, 0);
  std::vector<front::TPackage> packages = m.front.Packages();
  const front::TPackage* login = nullptr;
  for (const front::TPackage& p : packages)
    if (p.tid == kTidReqUserLogin) login = &p;
  ASSERT_NE(login, nullptr);
  std::vector<TField> fields = Fields(login->body);
  ASSERT_EQ(fields.size(), 3u);
  // The second field is series 1 resumed at 1, the challenge counted before the result's callback.
  EXPECT_EQ(front::Get16(fields[1].stream, 0), 1u);
  EXPECT_EQ(front::Get32(fields[1].stream, 2), 1u);

  // The code is the key only: it is never sent.
  EXPECT_EQ(m.front.Received().find(c.key), std::string::npos);
}

// The 17-character code fills AuthCode with no NUL; the key used is its first 16 characters.
INSTANTIATE_TEST_SUITE_P(Codes, AuthenticationThreaded,
                         ::testing::Values(TAuthCase{"Short", "Zq7#x", "Zq7#x"},
                                           TAuthCase{"SeventeenWithoutNul", "K3y!K3y!K3y!K3y!Q", "K3y!K3y!K3y!K3y!"}),
                         [](const ::testing::TestParamInfo<TAuthCase>& info) { return std::string(info.param.name); });

// The object started, its authentication request (code "code") at the
// front, and the front's record cleared for what follows.
void AuthenticationAsked(CApiOnFront& m, CQuarnQbncReqAuthenticateField& request) {
  // ClearRecord leaves only what the API sends after its first request.
  ASSERT_TRUE(m.Start());
  memset(&request, 0, sizeof(request));
  memcpy(request.AuthCode, "code", 4);
  ASSERT_EQ(m.api->ReqAuthenticate(&request, 1), 0);
  ASSERT_TRUE(m.front.WaitForPackages(1));
  m.front.ClearRecord();
}

// What reaches the application of responses that hold no record, several
// results, or a challenge among results.
TEST(AuthenticationResponsesThreaded, OnlyResultsAreReportedAndTheLastOneOfTheLastPackage) {
  CApiOnFront m(&MakeAuthApi);
  CQuarnQbncReqAuthenticateField request;
  ASSERT_NO_FATAL_FAILURE(AuthenticationAsked(m, request));

  front::TPackage p;
  p.tid = kTidRspAuthenticate;
  p.series = 1;
  p.number = 1;
  p.requestId = 11;
  // A package holding only RspInfo: reported once, with no record.
  p.body = RspInfoField(3, "refused");
  ASSERT_TRUE(m.front.SendPackage(p));
  p.number = 2;
  p.requestId = 12;
  // Neither result of this 'C' package is expected to be last; both come without RspInfo.
  p.chain = 'C';
  p.body = AuthField(AuthRecord("b", "u1", "p", "", 1, 0)) + AuthField(AuthRecord("b", "u2", "p", "", 2, 0));
  ASSERT_TRUE(m.front.SendPackage(p));
  p.number = 3;
  p.requestId = 13;
  p.chain = 'L';
  // The challenge in the middle is answered, not reported; u3 and u4 get this package's RspInfo,
  // and u4 is the last.
  p.body = AuthField(AuthRecord("b", "u3", "p", "", 1, 0)) + AuthField(AuthRecord("b", "ch", "p", Challenge(1), 0, 0)) +
           AuthField(AuthRecord("b", "u4", "p", "", 1, 0)) + RspInfoField(0, "");
  ASSERT_TRUE(m.front.SendPackage(p));

  // Five results: 1 + 2 + 2, and one package back at the front, the answer.
  ASSERT_TRUE(m.spi.WaitAuth(5));
  ASSERT_TRUE(m.front.WaitForPackages(1));
  std::vector<CRequestSpi::TAuthResult> results = m.spi.Auth();
  ASSERT_EQ(results.size(), 5u);
  EXPECT_FALSE(results[0].hasRecord);
  ASSERT_TRUE(results[0].hasInfo);
  EXPECT_EQ(results[0].info.ErrorID, 3);
  EXPECT_EQ(results[0].requestId, 11);
  EXPECT_TRUE(results[0].isLast);
  const char* users[] = {"u1", "u2", "u3", "u4"};
  const bool last[] = {false, false, false, true};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(users[i]);
    const CRequestSpi::TAuthResult& r = results[1 + i];
    EXPECT_TRUE(r.hasRecord);
    EXPECT_EQ(Text(r.record.UserID, 16), users[i]);
    EXPECT_EQ(r.hasInfo, i >= 2);
    EXPECT_EQ(r.requestId, i < 2 ? 12 : 13);
    EXPECT_EQ(r.isLast, last[i]);
  }
  // The challenge among them was answered, under its package's id.
  std::vector<front::TPackage> answers = m.front.Packages();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].tid, kTidReqAuthenticate);
  EXPECT_EQ(answers[0].requestId, 13u);
  TAuthInfo info;
  ASSERT_TRUE(ReadAuth(answers[0], info));
  EXPECT_EQ(Text(info.UserID, 16), "ch");
  EXPECT_EQ(Text(info.AuthInfo, 129), ExpectedAuthAnswer("code", Challenge(1)));
}

// Any result other than 0 is the front's final word, negative ones too:
// reported with its record, never answered.
TEST(AuthenticationResponsesThreaded, NegativeResultsAreFinal) {
  CApiOnFront m(&MakeAuthApi);
  CQuarnQbncReqAuthenticateField request;
  ASSERT_NO_FATAL_FAILURE(AuthenticationAsked(m, request));

  // Both -1 and INT_MIN must count as final, carrying their challenges unanswered.
  const int results[] = {-1, INT_MIN};
  uint32_t number = 0;
  for (int result : results) {
    SCOPED_TRACE(result);
    front::TPackage p;
    p.tid = kTidRspAuthenticate;
    p.series = 1;
    p.number = ++number;
    p.requestId = 30 + number;
    p.body = AuthField(AuthRecord("b", "u" + std::to_string(number), "p", Challenge(number), result, 0)) +
             RspInfoField(0, "");
    ASSERT_TRUE(m.front.SendPackage(p));
    ASSERT_TRUE(m.spi.WaitAuth(number));
    CRequestSpi::TAuthResult got = m.spi.Auth().back();
    EXPECT_TRUE(got.hasRecord);
    EXPECT_EQ(Text(got.record.UserID, 16), "u" + std::to_string(number));
    EXPECT_EQ(got.requestId, static_cast<int>(30 + number));
    EXPECT_TRUE(got.isLast);
  }
  // A request made now reaches the front behind anything sent before it:
  // it must be the only package there.
  ASSERT_EQ(m.api->ReqAuthenticate(&request, 99), 0);
  ASSERT_TRUE(m.front.WaitForPackages(1));
  std::vector<front::TPackage> sent = m.front.Packages();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].requestId, 99u);
  EXPECT_EQ(m.spi.Auth().size(), 2u);
}

// Without a session the code is kept all the same: the challenge of the
// next session is answered with it.
TEST(AuthenticationResponsesThreaded, WithoutSessionMinusOneAndTheCodeIsKept) {
  CApiOnFront m(&MakeAuthApi);
  CQuarnQbncReqAuthenticateField request;
  memset(&request, 0, sizeof(request));
  memcpy(request.AuthCode, "kept-code", 9);
  // -1 without a session, but the code is kept for the next challenge.
  EXPECT_EQ(m.api->ReqAuthenticate(&request, 1), -1);
  ASSERT_TRUE(m.Start());
  // The refused request never went out, even after the session started.
  ASSERT_EQ(m.front.Packages().size(), 0u);
  front::TPackage p;
  p.tid = kTidRspAuthenticate;
  p.series = 1;
  p.number = 1;
  p.requestId = 21;
  p.body = AuthField(AuthRecord("b", "u", "p", Challenge(2), 0, 0));
  ASSERT_TRUE(m.front.SendPackage(p));
  ASSERT_TRUE(m.front.WaitForPackages(1));
  TAuthInfo info;
  ASSERT_TRUE(ReadAuth(m.front.Packages()[0], info));
  EXPECT_EQ(Text(info.AuthInfo, 129), ExpectedAuthAnswer("kept-code", Challenge(2)));
  // The challenge is answered silently; nothing reaches the application.
  EXPECT_TRUE(m.spi.Auth().empty());
}

}  // namespace
