// The QBNC session against the test front over loopback. In the first
// suite the test's thread serves the session itself (no reactor), so each
// step is deterministic; the second runs it on a reactor thread.
#include "qbncprotocol/QBNCSession.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "datastruct/CachedFlow.h"
#include "event/SelectReactor.h"
#include "support/Deadline.h"
#include "support/FrontCodec.h"
#include "support/SessionRecorder.h"
#include "support/TestFront.h"
#include "support/TestRecord.h"
#include "tcpnetwork/TcpChannel.h"

namespace {

using front::TPackage;

// Returns whatever the context points at, so a test moves time by changing its own variable.
unsigned int FakeClock(void* context) { return *static_cast<unsigned int*>(context); }

TPackage Package(unsigned short series, unsigned int number, unsigned int tid = 0x8001,
                 const std::string& body = front::Field(0x7e01, "body")) {
  TPackage p;
  p.series = series;
  p.number = number;
  p.tid = tid;
  // RequestId is ten times the number, which keeps it distinct per package.
  p.requestId = number * 10;
  p.body = body;
  return p;
}

class QBNCSessionFrontThreaded : public testing::Test {
 protected:
  void SetUp() override { Connect(); }
  void TearDown() override { delete m_session; }

  // Deletes the earlier session and builds a new one with a fresh recorder over a new client
  // connection, without a reactor, so each malformed-input case starts clean.
  void Connect() {
    delete m_session;
    m_session = nullptr;
    m_recorder.reset(new CSessionRecorder);
    m_front.ClearRecord();
    m_fd = m_front.ConnectClient();
    ASSERT_GE(m_fd, 0);
    m_session = new CQBNCSession(nullptr, new CTcpChannel(m_fd));
    m_session->SetSessionCallback(m_recorder.get());
    m_session->RegisterPackageHandler(m_recorder.get());
  }

  // Serves the session on this thread until done() holds; false once the
  // fixtures' deadline has passed.
  bool Pump(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < until) {
      // Serves once before each check, then makes one last check after the deadline.
      Serve();
      if (done()) return true;
      usleep(1000);
    }
    return done();
  }
  void Serve() {
    int readId = 0, writeId = 0;
    // A positive id means that side wants a call. In this suite, calling GetIds is also the step
    // that publishes queued flow packages.
    m_session->GetIds(&readId, &writeId);
    if (readId > 0) m_session->HandleInput();
    if (writeId > 0) m_session->HandleOutput();
  }
  // Reads until nothing more is waiting on the socket.
  void Drain() {
    // Stops after 100 reads, on disconnect, or when a zero-timeout poll finds nothing waiting.
    // This ensures every package already in the socket is taken before counts are compared.
    for (int i = 0; i < 100 && !m_session->IsDisconnected(); i++) {
      m_session->HandleInput();
      struct pollfd wait = {m_fd, POLLIN, 0};
      if (poll(&wait, 1, 0) == 0) return;
    }
  }
  bool PumpHandled(int count) {
    // The recorder's handled count is atomic, so it can be read here while packages arrive.
    return Pump([&] { return m_recorder->handled.load() >= count; });
  }
  bool PumpDisconnected() {
    return Pump([&] { return m_session->IsDisconnected(); });
  }

  CTestFront m_front;
  int m_fd = -1;
  CQBNCSession* m_session = nullptr;
  std::unique_ptr<CSessionRecorder> m_recorder;
};

TEST_F(QBNCSessionFrontThreaded, SendsTheWriteTimeoutFrameAndByteExactPackages) {
  m_session->SetHeartbeatTimeout(120);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  // The 120-second setting goes to the front at once as a write-timeout frame, compared byte for
  // byte.
  EXPECT_EQ(m_front.Received(), std::string("\x00\x06\x00\x00\x07\x04\x00\x00\x00\x27", 10));
  CXMPProtocol* xmp = m_session->GetXMPProtocol();
  // The session keeps 120 as its read timeout, with a warning at 60 and heartbeats every 15.
  EXPECT_EQ(xmp->GetReadTimeout(), 120u);
  EXPECT_EQ(xmp->GetWarningTime(), 60u);
  EXPECT_EQ(xmp->GetWriteInterval(), 15u);

  m_front.ClearRecord();
  CQBNCPackage* package = m_session->CreatePackage();
  package->PreparePackage(0x3000, 'L', 0x14);
  // CreatePackage packages come with a head room of 155, enough for the header.
  EXPECT_EQ(package->HeadRoom(), 155);
  package->m_QBNCHeader.RequestId = 7;
  ASSERT_EQ(m_session->SendRequestPackage(package), 0);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  const unsigned char qbnc[20] = {0x14, 0x4C, 0, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  // The request has no body, so the frame carries only its 20-byte header behind the frame prefix.
  std::string expected = std::string("\x02\x00\x00\x16\x01\x00", 6) + std::string(reinterpret_cast<const char*>(qbnc), 20);
  EXPECT_EQ(m_front.Received(), expected);

  // A record goes out in the library's encoding, which the front reads back.
  CTestAllTypesField record;
  memset(&record, 0, sizeof(record));
  strcpy(record.Text, "IF2612");
  record.Int = 0x01020304;
  package->PreparePackage(0x4001, 'L', 0x14);
  package->m_QBNCHeader.RequestId = 8;
  ASSERT_EQ(package->AddField(&CTestAllTypesField::m_Describe, &record), 0);
  // Captured before sending, because sending puts the header in front of the body.
  std::string body(package->Address(), package->Length());
  ASSERT_EQ(m_session->SendRequestPackage(package), 0);
  delete package;
  // Waits for two packages: the empty request and this record.
  ASSERT_TRUE(m_front.WaitForPackages(2));
  TPackage got = m_front.Packages()[1];
  EXPECT_EQ(got.tid, 0x4001u);
  EXPECT_EQ(got.requestId, 8u);
  EXPECT_EQ(got.fieldCount, 1);
  EXPECT_EQ(got.body, body);
  // The record's body begins with field id 0x7e01.
  EXPECT_EQ(front::Get16(got.body, 0), 0x7e01u);
  EXPECT_FALSE(m_front.SawError());
}

TEST_F(QBNCSessionFrontThreaded, SetHeartbeatTimeoutKeepsTheDefaultAndRaisesASmallValue) {
  m_session->SetHeartbeatTimeout(30);
  m_session->SetHeartbeatTimeout(2);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  // Only one frame arrives, so the call with 30 sent nothing and the call with 2 sent a
  // write-timeout of 1.
  EXPECT_EQ(m_front.Received(), front::WriteTimeout(1));
  // The value 2 is raised to a read timeout of 4, with a warning at 1.
  EXPECT_EQ(m_session->GetXMPProtocol()->GetReadTimeout(), 4u);
  EXPECT_EQ(m_session->GetXMPProtocol()->GetWarningTime(), 1u);
}

TEST_F(QBNCSessionFrontThreaded, ReassemblesFramesSplitAtEveryByte) {
  // Two packages around a heartbeat and a data frame with an extension;
  // the second package is zero-run coded.
  TPackage first = Package(0, 1);
  // Twenty zero bytes make this body worth coding, and DataFrame(second, true) codes it.
  TPackage second = Package(0, 2, 0x8002, front::Field(0x7e01, std::string(20, '\0') + "\xE5\xE0z"));
  std::string one = front::DataFrame(first);
  std::string stream = one + front::Heartbeat() + front::DataFrame(second, true);
  size_t firstEnd = one.size();
  int handled = 0;
  // Each round splits the stream at cut. The first part may deliver only the first package, and
  // only once cut reaches its frame's end; for example, cut equal to firstEnd expects handled + 1.
  // The rest of the stream then brings the total up by two.
  for (size_t cut = 1; cut < stream.size(); cut++) {
    ASSERT_TRUE(m_front.Send(stream.substr(0, cut)));
    int expected = handled + (cut >= firstEnd ? 1 : 0);
    ASSERT_TRUE(PumpHandled(expected)) << cut;
    Drain();
    // Drain followed by an exact count shows the partial bytes produced no extra package.
    ASSERT_EQ(m_recorder->handled.load(), expected) << cut;
    ASSERT_TRUE(m_front.Send(stream.substr(cut)));
    handled += 2;
    ASSERT_TRUE(PumpHandled(handled)) << cut;
  }
  Drain();
  ASSERT_EQ(m_recorder->handled.load(), handled);
  for (size_t i = 0; i < m_recorder->packages.size(); i++) {
    const TReceivedPackage& p = m_recorder->packages[i];
    // Each round delivers first and then second, so the packages alternate.
    const TPackage& sent = i % 2 == 0 ? first : second;
    EXPECT_EQ(p.header.TransactionId, sent.tid);
    EXPECT_EQ(p.header.SequenceNumber, sent.number);
    EXPECT_EQ(p.header.RequestId, sent.requestId);
    EXPECT_EQ(p.header.FieldCount, 1);
    EXPECT_EQ(p.body, sent.body);
  }
  EXPECT_FALSE(m_session->IsDisconnected());
  // The recorder saw this session in its callbacks.
  EXPECT_EQ(m_recorder->lastSession, m_session);
}

TEST_F(QBNCSessionFrontThreaded, TakesManyFramesFromOneRead) {
  std::string stream;
  for (int i = 0; i < 60; i++) {
    // Package i carries i*10 letters (none for i = 0), every third package is coded, and a
    // heartbeat follows each multiple of 7. Everything goes out in one Send, so single reads hold
    // many frames.
    stream += front::DataFrame(Package(0, static_cast<unsigned>(i), 0x8001, front::Field(1, std::string(i * 10, 'a' + i % 26))),
                               i % 3 == 0);
    if (i % 7 == 0) stream += front::Heartbeat();
  }
  ASSERT_TRUE(m_front.Send(stream));
  ASSERT_TRUE(PumpHandled(60));
  for (int i = 0; i < 60; i++) {
    EXPECT_EQ(m_recorder->packages[i].header.SequenceNumber, static_cast<unsigned>(i));
    EXPECT_EQ(m_recorder->packages[i].body, front::Field(1, std::string(i * 10, 'a' + i % 26)));
  }
}

TEST_F(QBNCSessionFrontThreaded, MalformedInputEndsTheSessionOrIsDropped) {
  std::string header2 = std::string("\x02\x00", 2);
  TPackage longer = Package(0, 1);
  longer.contentLength = static_cast<int>(longer.body.size()) + 1;
  TPackage shorter = Package(0, 1);
  shorter.contentLength = static_cast<int>(shorter.body.size()) - 1;
  struct {
    const char* name;
    std::string bytes;
    // For reason 0 or above, the session must end with that reason and handle nothing, not even
    // the good package behind. For -1, the bad bytes are dropped and only package 5 is handled.
    // For -2, the unknown package still reaches the handler, followed by package 5.
    int reason;  // -1: the session goes on
  } cases[] = {
      {"content over 4096", header2 + front::Be16(4097) + std::string(4097, 'x'), 0x2003},
      {"extension length 1", std::string("\x02\x01\x00\x00\x05", 5), 0x2003},
      {"extension length 128", std::string("\x02\x80\x00\x00", 4) + std::string(128, '\x01'), 0x2003},
      {"tag longer than its extension", front::Frame(0, "", std::string("\x07\x7F\x00\x00", 4)), 0x2003},
      {"content length one more", front::DataFrame(longer), 0xA001},
      {"content length one less", front::DataFrame(shorter), 0xA001},
      {"decoded beyond 8192 bytes", front::Frame(2, std::string("\x01\x03", 2) + std::string(4094, '\xEF')), 0xA001},
      {"unknown frame type", front::Frame(9, "whatever"), -1},
      {"one-byte compression package", front::Frame(2, "\x01"), -1},
      {"compression for an unknown layer", front::Frame(2, std::string("\x05\x00", 2) + front::QbncBytes(Package(0, 1))), -1},
      {"QBNC package under 20 bytes", front::Frame(2, std::string("\x01\x00", 2) + std::string(19, '\0')), -1},
      {"escape cut off in a coded body", front::Frame(2, std::string("\x01\x03\xE0", 3)), -1},
      {"write time-out with 2 bytes", front::Frame(0, "", std::string("\x07\x02\x00\x01", 4)), -1},
      {"tag shorter than its extension", front::Frame(0, "", std::string("\x07\x00\x00\x00", 4)), -1},
      {"unknown package kind", front::DataFrame(Package(0, 77, 0xDEADBEEF)), -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh session and recorder for each case, so reasons and counts never carry over.
    Connect();
    // A good package right behind the bad bytes, in the same write.
    ASSERT_TRUE(m_front.Send(c.bytes + front::DataFrame(Package(0, 5))));
    if (c.reason >= 0) {
      ASSERT_TRUE(PumpDisconnected());
      EXPECT_EQ(m_recorder->Reasons(), std::vector<int>{c.reason});
      EXPECT_EQ(m_recorder->handled.load(), 0);
      EXPECT_TRUE(m_front.WaitForClose());
    } else {
      // -2 expects two handled packages: the unknown one and package 5.
      int expected = c.reason == -2 ? 2 : 1;
      ASSERT_TRUE(PumpHandled(expected));
      Drain();
      EXPECT_EQ(m_recorder->handled.load(), expected);
      EXPECT_EQ(m_recorder->packages.back().header.SequenceNumber, 5u);
      EXPECT_FALSE(m_session->IsDisconnected());
      if (c.reason == -2) {
        EXPECT_EQ(m_recorder->packages[0].header.TransactionId, 0xDEADBEEFu);
      }
    }
  }
}

TEST_F(QBNCSessionFrontThreaded, AFrontThatClosesMidFrameEndsTheSessionAsAReadFailure) {
  std::string frame = front::DataFrame(Package(0, 1));
  // One whole frame plus half of another: the first is handled, and the half waits for more bytes.
  ASSERT_TRUE(m_front.Send(frame + frame.substr(0, frame.size() / 2)));
  ASSERT_TRUE(PumpHandled(1));
  m_front.Close();
  ASSERT_TRUE(PumpDisconnected());
  // The close cuts the waiting half off, and the session ends with reason 0x1001, not a package
  // error.
  EXPECT_EQ(m_recorder->Reasons(), std::vector<int>{0x1001});
  EXPECT_EQ(m_recorder->handled.load(), 1);
}

TEST_F(QBNCSessionFrontThreaded, KeepsEachSubscribedSeriesInSequence) {
  CCountingSubscriber privateTopic(2), query(4, 5), second(2);
  m_session->RegisterSubscriber(&privateTopic);
  m_session->RegisterSubscriber(&query);
  // Registered after privateTopic for series 2, so it receives nothing.
  m_session->RegisterSubscriber(&second);  // the first of a series keeps it
  // Series 2 takes 1 and 2, drops the repeated 2 and the older 1 without ending, then takes the
  // coded 3, giving 3. Series 0 and 3 have no subscriber, so they go to the package handler,
  // giving 2.
  std::string stream = front::DataFrame(Package(2, 1)) + front::DataFrame(Package(2, 2)) +
                       front::DataFrame(Package(2, 2)) +  // repeated
                       front::DataFrame(Package(2, 1)) +  // older
                       front::DataFrame(Package(4, 6)) + front::DataFrame(Package(4, 3)) +
                       front::DataFrame(Package(0, 99)) +  // no subscriber: no check
                       front::DataFrame(Package(3, 42)) + front::DataFrame(Package(2, 3), true);
  ASSERT_TRUE(m_front.Send(stream));
  ASSERT_TRUE(Pump([&] { return privateTopic.count.load() == 3 && m_recorder->handled.load() == 2; }));
  Drain();
  EXPECT_FALSE(m_session->IsDisconnected());
  std::vector<TReceivedPackage> got = privateTopic.Packages();
  ASSERT_EQ(got.size(), 3u);
  for (unsigned i = 0; i < 3; i++) EXPECT_EQ(got[i].header.SequenceNumber, i + 1);
  EXPECT_EQ(got[0].body, front::Field(0x7e01, "body"));
  EXPECT_EQ(query.count.load(), 6);
  // second got nothing because series 2 was already held by privateTopic.
  EXPECT_EQ(second.count.load(), 0);
  EXPECT_EQ(m_recorder->packages[0].header.SequenceNumber, 99u);
  EXPECT_EQ(m_recorder->packages[1].header.SequenceSeries, 3);

  // A gap ends the session at once; nothing behind it is taken.
  ASSERT_TRUE(m_front.Send(front::DataFrame(Package(2, 5)) + front::DataFrame(Package(2, 4)) +
                           front::DataFrame(Package(0, 100))));
  // Number 5 after 3 is a gap, so the session ends there. Package 4 and the series-0 package 100
  // behind it are never counted.
  ASSERT_TRUE(PumpDisconnected());
  EXPECT_EQ(m_recorder->Reasons(), std::vector<int>{0x1001});
  EXPECT_FALSE(m_recorder->endPointsLeft);
  EXPECT_EQ(privateTopic.count.load(), 3);
  EXPECT_EQ(m_recorder->handled.load(), 2);
  EXPECT_TRUE(m_front.WaitForClose());
}

TEST_F(QBNCSessionFrontThreaded, HeartbeatWarningAndTimeOutFollowTheClock) {
  unsigned int now = 1000000;
  CXMPProtocol* xmp = m_session->GetXMPProtocol();
  // The XMP protocol reads time through FakeClock from now, so the test alone moves the clock.
  xmp->SetClock(&FakeClock, &now);
  m_session->SetHeartbeatTimeout(120);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  m_front.ClearRecord();

  // Idle for 15 s: a heartbeat goes out, and again 15 s after it.
  now += 14;
  // Only 14 seconds idle, under the 15-second interval, so no heartbeat goes out.
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  now += 1;
  // At 15 seconds the one heartbeat leaves, and WaitForFrames(1) shows exactly one after both
  // calls.
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  EXPECT_EQ(m_front.Received(), front::Heartbeat());
  now += 15;
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  ASSERT_TRUE(m_front.WaitForFrames(2));
  EXPECT_EQ(m_front.Received(), front::Heartbeat() + front::Heartbeat());

  // A frame from the front restarts the silence measure.
  ASSERT_TRUE(m_front.Send(front::Heartbeat()));
  // The front's heartbeat sets the last read to the fake time now.
  ASSERT_TRUE(Pump([&] { return xmp->GetLastRead() == now; }));
  unsigned int lastRead = now;
  now = lastRead + 60;
  // 60 seconds silent is not past the warning time of 60, so there is no warning.
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  EXPECT_TRUE(m_recorder->warnings.empty());
  now = lastRead + 61;
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  ASSERT_EQ(m_recorder->warnings.size(), 1u);
  // One second past it, the warning carries code 0x2101 and the 61 seconds of silence.
  EXPECT_EQ(m_recorder->warnings[0], std::make_pair(0x2101, 61));
  now = lastRead + 120;
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  // The warning is not repeated while the silence goes on.
  EXPECT_EQ(m_recorder->warnings.size(), 1u);
  EXPECT_FALSE(m_session->IsDisconnected());
  now = lastRead + 121;
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  EXPECT_EQ(m_recorder->warnings.size(), 1u);
  // At 121 seconds, past the read timeout of 120, the session ends with reason 0x2001.
  EXPECT_EQ(m_recorder->Reasons(), std::vector<int>{0x2001});
  EXPECT_TRUE(m_front.WaitForClose());
}

TEST_F(QBNCSessionFrontThreaded, FollowsTheFrontsWriteTimeout) {
  unsigned int now = 5000;
  CXMPProtocol* xmp = m_session->GetXMPProtocol();
  xmp->SetClock(&FakeClock, &now);
  m_session->SetHeartbeatTimeout(120);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  m_front.ClearRecord();
  ASSERT_TRUE(m_front.Send(front::WriteTimeout(10)));
  // The front's write-timeout of 10 becomes the heartbeat interval, while the read timeout stays
  // 120 outside heartbeat mode.
  ASSERT_TRUE(Pump([&] { return xmp->GetWriteInterval() == 10; }));
  EXPECT_EQ(xmp->GetReadTimeout(), 120u);
  now += 10;
  // Ten seconds idle now reaches the new interval, so one heartbeat goes out.
  xmp->OnTimer(XMP_HEARTBEAT_TIMER);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  EXPECT_EQ(m_front.Received(), front::Heartbeat());

  // Following the front: read time-out 3 * 10 + 4, answered with (34 - 1) / 3.
  m_front.ClearRecord();
  m_session->SetHeartbeatMode(true);
  ASSERT_TRUE(m_front.Send(front::WriteTimeout(10)));
  // In heartbeat mode the same frame also sets the read timeout, 3 * 10 + 4 = 34, with a warning
  // at 17.
  ASSERT_TRUE(Pump([&] { return xmp->GetReadTimeout() == 34; }));
  EXPECT_EQ(xmp->GetWarningTime(), 17u);
  ASSERT_TRUE(m_front.WaitForFrames(1));
  // The answer is (34 - 1) / 3 = 11.
  EXPECT_EQ(m_front.Received(), front::WriteTimeout(11));
}

TEST_F(QBNCSessionFrontThreaded, PublishesAFlowAsANumberedSeries) {
  CCachedFlow flow(false, 0, 4000);
  CQBNCPackage package;
  package.ConstructAllocate(4000, 20);
  for (int i = 0; i < 100; i++) {
    package.PreparePackage(0x4001, 'L', 0x14);
    package.m_QBNCHeader.RequestId = static_cast<unsigned>(i);
    // Package i carries a field of i*30 bytes, each equal to i; at most 2970 bytes for i = 99,
    // within the 4000-byte buffer.
    memset(package.AllocField(1, static_cast<unsigned short>(i * 30)), i, i * 30);
    ASSERT_EQ(package.MakePackage(), 0);
    flow.Append(package.Address(), package.Length());
  }
  m_session->Publish(&flow, 1, 0);
  ASSERT_TRUE(Pump([&] {
    // Serves again inside done, so each loop turn publishes and writes twice.
    Serve();
    return m_front.Packages().size() >= 100;
  }));
  std::vector<TPackage> got = m_front.Packages();
  for (int i = 0; i < 100; i++) {
    EXPECT_EQ(got[i].series, 1);
    // Flow packages are numbered from 1, while their RequestIds start at 0.
    EXPECT_EQ(got[i].number, static_cast<unsigned>(i + 1));
    EXPECT_EQ(got[i].requestId, static_cast<unsigned>(i));
    EXPECT_EQ(got[i].body, front::Field(1, std::string(i * 30, static_cast<char>(i))));
  }
  EXPECT_FALSE(m_front.SawError());
}

// The session on a reactor thread: the front answers every dialog package
// with a numbered response while application threads send directly.
TEST(QBNCSessionReactorThreaded, CarriesPackagesBothWaysWhileThreadsSendDirectly) {
  CTestFront front;
  unsigned int responses = 0;
  // Each series-1 package is answered with the next number, its tid + 1, the same body and
  // RequestId, and every second answer is coded.
  front.SetPackageHandler([&responses](CTestFront& f, const TPackage& p) {
    if (p.series != 1) return;
    TPackage response = Package(1, ++responses, p.tid + 1, p.body);
    response.requestId = p.requestId;
    f.SendPackage(response, responses % 2 == 0);
  });
  int fd = front.ConnectClient();
  ASSERT_GE(fd, 0);
  CSelectReactor reactor;
  CSessionRecorder recorder;
  CCountingSubscriber dialog(1);
  CCachedFlow flow(false, 0, 4000);
  CQBNCSession* session = new CQBNCSession(&reactor, new CTcpChannel(fd));
  session->SetSessionCallback(&recorder);
  session->RegisterPackageHandler(&recorder);
  session->Publish(&flow, 1, 0);
  session->RegisterSubscriber(&dialog);
  // Registered before Create, so the reactor thread starts with the session already known.
  reactor.RegisterIO(session);
  ASSERT_TRUE(reactor.Create());

  const int kThreads = 4, kEach = 100, kFlow = 200;
  // The length is (sender*37 + i*13) % 1500 + 1 letters; for sender 1 and i 2, (37 + 26) % 1500 +
  // 1 = 64. The field's 4-byte prefix is skipped in AllocField and memcpy below.
  auto body = [](int sender, int i) { return front::Field(2, std::string((sender * 37 + i * 13) % 1500 + 1, 'A' + sender)); };
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; t++) {
    senders.emplace_back([&, t] {
      CQBNCPackage* package = session->CreatePackage();
      for (int i = 0; i < kEach; i++) {
        package->PreparePackage(0x3000, 'L', 0x14);
        package->m_QBNCHeader.RequestId = static_cast<unsigned>(t * 10000 + i);
        std::string b = body(t, i);
        memcpy(package->AllocField(2, static_cast<unsigned short>(b.size() - 4)), b.data() + 4, b.size() - 4);
        // Four threads send directly while the reactor thread writes and publishes on the same
        // session.
        EXPECT_EQ(session->SendRequestPackage(package), 0);
      }
      delete package;
    });
  }
  CQBNCPackage package;
  package.ConstructAllocate(4000, 20);
  for (int i = 0; i < kFlow; i++) {
    package.PreparePackage(0x4001, 'L', 0x14);
    package.m_QBNCHeader.RequestId = static_cast<unsigned>(i);
    std::string b = body(9, i);
    memcpy(package.AllocField(2, static_cast<unsigned short>(b.size() - 4)), b.data() + 4, b.size() - 4);
    ASSERT_EQ(package.MakePackage(), 0);
    // The test thread appends while the reactor publishes, so each package is published as soon as
    // it arrives.
    flow.Append(package.Address(), package.Length());
  }
  for (std::thread& s : senders) s.join();
  // Waits up to 20 s for all 600 packages, then up to 20 s more for the 200 answers.
  EXPECT_TRUE(front.WaitForPackages(kThreads * kEach + kFlow, 20000));
  for (int i = 0; i < 20000 && dialog.count.load() < kFlow; i++) usleep(1000);
  reactor.Stop(0);
  // The reactor is stopped and joined before results are read and the session is deleted.
  reactor.Join();

  EXPECT_FALSE(front.SawError());
  std::vector<TPackage> got = front.Packages();
  ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kEach + kFlow));
  std::vector<int> next(kThreads, 0);
  unsigned int flowNext = 1;
  for (const TPackage& p : got) {
    if (p.series == 1) {
      EXPECT_EQ(p.number, flowNext);
      EXPECT_EQ(p.body, body(9, static_cast<int>(flowNext - 1)));
      flowNext++;
      continue;
    }
    int t = static_cast<int>(p.requestId / 10000), i = static_cast<int>(p.requestId % 10000);
    ASSERT_LT(t, kThreads);
    EXPECT_EQ(i, next[t]);  // each thread's packages in its order
    EXPECT_EQ(p.body, body(t, i));
    // Direct requests carry number 0; only the flow's packages are numbered.
    EXPECT_EQ(p.number, 0u);
    next[t] = i + 1;
  }
  std::vector<TReceivedPackage> answers = dialog.Packages();
  ASSERT_EQ(answers.size(), static_cast<size_t>(kFlow));
  for (int i = 0; i < kFlow; i++) {
    EXPECT_EQ(answers[i].header.SequenceNumber, static_cast<unsigned>(i + 1));
    EXPECT_EQ(answers[i].header.RequestId, static_cast<unsigned>(i));
    // 0x4002 is the flow's 0x4001 plus the one the front's handler adds.
    EXPECT_EQ(answers[i].header.TransactionId, 0x4002u);
    EXPECT_EQ(answers[i].body, body(9, i));
  }
  EXPECT_TRUE(recorder.Reasons().empty());
  delete session;
}

}  // namespace
