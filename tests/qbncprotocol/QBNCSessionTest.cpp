// The QBNC session over a scripted channel, on the test's own thread:
// publishing against the send buffer, and what a disconnect sends.
#include "qbncprotocol/QBNCSession.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "datastruct/CachedFlow.h"
#include "support/FrontCodec.h"
#include "support/ScriptedChannel.h"
#include "support/SessionRecorder.h"
#include "support/StdoutRedirect.h"
#include "utility/Logger.h"

namespace {

// Appends a package as the engine stores it: header first.
void AppendPackage(CFlow* flow, unsigned int tid, unsigned int requestId) {
  CQBNCPackage package;
  package.ConstructAllocate(4000, 20);
  package.PreparePackage(tid, 'L', 0x14);
  package.m_QBNCHeader.RequestId = requestId;
  char* body = package.AllocField(0x7e01, 8);
  memcpy(body, "payload!", 8);
  ASSERT_EQ(package.MakePackage(), 0);
  ASSERT_GE(flow->Append(package.Address(), package.Length()), 0);
}

std::vector<front::TPackage> Parse(const std::string& bytes) {
  front::CFrameReader reader;
  reader.Append(bytes.data(), bytes.size());
  std::vector<front::TPackage> packages;
  front::TFrame frame;
  while (reader.Next(frame)) {
    front::TPackage p;
    if (frame.type == 2 && front::ParseDataContent(frame.content, p)) packages.push_back(p);
  }
  EXPECT_FALSE(reader.error);
  return packages;
}

// A package of the transaction with one field 0x0012 holding the text.
front::TPackage OneField(unsigned int tid, const std::string& text) {
  front::TPackage package;
  package.tid = tid;
  package.body = front::Field(0x0012, text);
  return package;
}

class QBNCSessionTest : public testing::Test {
 protected:
  void SetUp() override {
    m_channel = new CScriptedStreamChannel;
    m_session = new CQBNCSession(nullptr, m_channel);
    m_session->SetSessionCallback(&m_recorder);
    m_session->RegisterPackageHandler(&m_recorder);
  }
  void TearDown() override { delete m_session; }
  void Poll() {
    int readId = 0, writeId = 0;
    m_session->GetIds(&readId, &writeId);
  }

  CScriptedStreamChannel* m_channel;
  CQBNCSession* m_session;
  CSessionRecorder m_recorder;
};

TEST_F(QBNCSessionTest, PublishesFortyPackagesPerSeriesEachTimeTheSendBufferHasDrained) {
  CCachedFlow dialog(false, 0, 4000), query(false, 0, 4000);
  for (int i = 0; i < 100; i++) AppendPackage(&dialog, 0x4001, static_cast<unsigned>(i));
  for (int i = 0; i < 3; i++) AppendPackage(&query, 0x5001, static_cast<unsigned>(1000 + i));
  m_session->Publish(&query, 4, 0);
  m_session->Publish(&dialog, 1, 0);

  // The socket takes nothing: one call queues a batch, and the next call
  // publishes nothing while the batch waits in the send buffer.
  m_channel->allowance = 0;
  Poll();
  Poll();
  EXPECT_TRUE(m_session->IsChannelWriteBusy());
  m_channel->allowance = 1 << 30;
  m_session->HandleOutput();
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 43u);
  // Series 1 before series 4 in one call.
  for (int i = 0; i < 40; i++) {
    EXPECT_EQ(sent[i].series, 1);
    EXPECT_EQ(sent[i].number, static_cast<unsigned>(i + 1));
    EXPECT_EQ(sent[i].requestId, static_cast<unsigned>(i));
    EXPECT_EQ(sent[i].tid, 0x4001u);
    EXPECT_EQ(sent[i].body, front::Field(0x7e01, "payload!"));
    EXPECT_EQ(sent[i].fieldCount, 1);
  }
  EXPECT_EQ(sent[40].series, 4);
  EXPECT_EQ(sent[42].number, 3u);

  // The written buffer is empty now; each call adds the next batch.
  Poll();
  EXPECT_EQ(Parse(m_channel->written).size(), 83u);
  Poll();
  sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 103u);
  EXPECT_EQ(sent.back().number, 100u);
  Poll();
  EXPECT_EQ(Parse(m_channel->written).size(), 103u);

  // A package appended later goes out with the next number.
  AppendPackage(&dialog, 0x4001, 100);
  Poll();
  sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 104u);
  EXPECT_EQ(sent.back().number, 101u);
}

TEST_F(QBNCSessionTest, PublishesTheLargestPackageARequestCanBe) {
  // A body filled to the last byte the field set allows, behind its header.
  CQBNCPackage package;
  package.ConstructAllocate(QBNC_PACKAGE_BUFFER_SIZE, 20);
  package.PreparePackage(0x4001, 'L', 0x14);
  ASSERT_NE(package.AllocField(0x7e01, QBNC_PACKAGE_BUFFER_SIZE - 5), nullptr);
  ASSERT_EQ(package.MakePackage(), 0);
  ASSERT_EQ(package.Length(), QBNCHLEN + QBNC_PACKAGE_BUFFER_SIZE - 1);
  CCachedFlow flow(false, 0, 10000);
  ASSERT_GE(flow.Append(package.Address(), package.Length()), 0);
  m_session->Publish(&flow, 1, 0);
  Poll();
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body.size(), static_cast<size_t>(QBNC_PACKAGE_BUFFER_SIZE - 1));
}

TEST_F(QBNCSessionTest, PublishingFromAnIdStartsThere) {
  CCachedFlow flow(false, 0, 4000);
  for (int i = 0; i < 3; i++) AppendPackage(&flow, 0x4001, static_cast<unsigned>(i));
  m_session->Publish(&flow, 1, 2);
  Poll();
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].number, 3u);
  EXPECT_EQ(sent[0].requestId, 2u);
  // Publishing the series again moves its end point back; the first flow stays.
  CCachedFlow other(false, 0, 4000);
  m_session->Publish(&other, 1, 0);
  EXPECT_EQ(m_session->GetQBNCProtocol()->GetPubEndPoint(1)->GetFlow(), &flow);
  Poll();
  EXPECT_EQ(Parse(m_channel->written).size(), 4u);
}

// A flow that starts a new phase is published again from its first
// package, even when the new phase holds as many packages as were sent.
TEST_F(QBNCSessionTest, ANewPhaseOfAFlowIsPublishedFromItsStart) {
  CCachedFlow flow(false, 0, 4000);
  for (int i = 0; i < 2; i++) AppendPackage(&flow, 0x4001, static_cast<unsigned>(i));
  m_session->Publish(&flow, 1, 0);
  EXPECT_FALSE(m_session->PublishIfIdle());
  ASSERT_EQ(Parse(m_channel->written).size(), 2u);
  flow.SetCommPhaseNo(7);
  for (int i = 0; i < 2; i++) AppendPackage(&flow, 0x4001, static_cast<unsigned>(10 + i));
  EXPECT_FALSE(m_session->PublishIfIdle());
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].number, 1u);
  EXPECT_EQ(sent[2].requestId, 10u);
  EXPECT_EQ(sent[3].number, 2u);
}

// An end point taken away publishes nothing more; the others go on, in
// series order, and a series published again starts afresh.
TEST_F(QBNCSessionTest, UnpublishedSeriesAreNoLongerSent) {
  CCachedFlow dialog(false, 0, 4000), query(false, 0, 4000), third(false, 0, 4000);
  m_session->Publish(&dialog, 1, 0);
  m_session->Publish(&query, 4, 0);
  m_session->Publish(&third, 3, 0);
  m_session->UnPublish(4);
  EXPECT_EQ(m_session->GetQBNCProtocol()->GetPubEndPoint(4), nullptr);
  AppendPackage(&dialog, 0x4001, 1);
  AppendPackage(&query, 0x5001, 2);
  AppendPackage(&third, 0x6001, 3);
  Poll();
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].series, 1);
  EXPECT_EQ(sent[1].series, 3);
  m_session->Publish(&query, 4, 0);
  Poll();
  sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].series, 4);
  EXPECT_EQ(sent[2].number, 1u);
}

TEST_F(QBNCSessionTest, OrderlyDisconnectSendsWhatTheFlowsHoldThenDropsTheEndPoints) {
  CCachedFlow flow(false, 0, 4000);
  for (int i = 0; i < 50; i++) AppendPackage(&flow, 0x4001, static_cast<unsigned>(i));
  CCountingSubscriber subscriber(2);
  m_session->Publish(&flow, 1, 0);
  m_session->RegisterSubscriber(&subscriber);
  m_session->Disconnect(0);
  EXPECT_EQ(Parse(m_channel->written).size(), 40u);
  EXPECT_EQ(m_recorder.Reasons(), std::vector<int>{0});
  EXPECT_FALSE(m_recorder.endPointsLeft);
  EXPECT_TRUE(m_session->IsDisconnected());
  // Nothing more leaves a disconnected session.
  CQBNCPackage* package = m_session->CreatePackage();
  package->PreparePackage(0x3000, 'L', 0x14);
  EXPECT_EQ(m_session->SendRequestPackage(package), -1);
  delete package;
  EXPECT_EQ(m_recorder.Reasons(), std::vector<int>{0});
}

// An application thread publishes only into an empty send buffer; a
// package the socket took in part holds back everything queued behind it
// until the reactor has written the rest, and the reactor then publishes
// the flows in series order as before.
TEST_F(QBNCSessionTest, CallerPublishesIntoAnEmptySendBufferOnlyAndThePartOfAPackageLeftWaitsForTheReactor) {
  CCachedFlow dialog(false, 0, 4000), query(false, 0, 4000);
  m_session->Publish(&dialog, 1, 0);
  m_session->Publish(&query, 4, 0);
  EXPECT_FALSE(m_session->GetQBNCProtocol()->HasUnpublished());

  // Queued on both flows: one call publishes the dialog flow first.
  AppendPackage(&query, 0x5001, 100);
  AppendPackage(&dialog, 0x4001, 1);
  EXPECT_TRUE(m_session->GetQBNCProtocol()->HasUnpublished());
  EXPECT_FALSE(m_session->PublishIfIdle());
  EXPECT_FALSE(m_session->GetQBNCProtocol()->HasUnpublished());
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].series, 1);
  EXPECT_EQ(sent[1].series, 4);

  // The socket takes ten bytes of the next package.
  m_channel->allowance = 10;
  size_t before = m_channel->written.size();
  AppendPackage(&dialog, 0x4001, 2);
  m_session->PublishIfIdle();
  EXPECT_EQ(m_channel->written.size(), before + 10);
  EXPECT_TRUE(m_session->IsChannelWriteBusy());
  AppendPackage(&query, 0x5001, 101);
  AppendPackage(&dialog, 0x4001, 3);
  // Neither the caller nor the reactor adds anything behind the part.
  m_session->PublishIfIdle();
  Poll();
  EXPECT_EQ(m_channel->written.size(), before + 10);

  m_channel->allowance = 1 << 30;
  m_session->HandleOutput();
  EXPECT_EQ(Parse(m_channel->written).size(), 3u);
  Poll();
  sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[2].requestId, 2u);
  EXPECT_EQ(sent[3].series, 1);
  EXPECT_EQ(sent[3].number, 3u);
  EXPECT_EQ(sent[4].series, 4);
  EXPECT_EQ(sent[4].number, 2u);

  // A disconnected session publishes nothing more.
  AppendPackage(&dialog, 0x4001, 4);
  m_session->Disconnect(EVENT_CHANNEL_READ_ERROR);
  EXPECT_FALSE(m_session->PublishIfIdle());
  EXPECT_EQ(Parse(m_channel->written).size(), 5u);
}

// Past a full batch of forty, the caller leaves the rest to the reactor.
TEST_F(QBNCSessionTest, CallerTellsWhenABatchLeftPackagesUnpublished) {
  CCachedFlow dialog(false, 0, 4000);
  m_session->Publish(&dialog, 1, 0);
  for (int i = 0; i < 41; i++) AppendPackage(&dialog, 0x4001, static_cast<unsigned>(i));
  EXPECT_TRUE(m_session->PublishIfIdle());
  EXPECT_EQ(Parse(m_channel->written).size(), 40u);
  Poll();
  EXPECT_EQ(Parse(m_channel->written).size(), 41u);
  EXPECT_FALSE(m_session->GetQBNCProtocol()->HasUnpublished());
}

TEST_F(QBNCSessionTest, SkipsAFlowObjectThatIsNotAWholePackage) {
  CCachedFlow flow(false, 0, 4000);
  AppendPackage(&flow, 0x4001, 1);
  ASSERT_GE(flow.Append(const_cast<char*>("not a package at all"), 20), 0);
  AppendPackage(&flow, 0x4001, 3);
  m_session->Publish(&flow, 1, 0);
  Poll();
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].number, 1u);
  EXPECT_EQ(sent[1].number, 3u);
}

TEST_F(QBNCSessionTest, ZeroRunMethodCodesWhatItShortens) {
  m_session->SetCompressMethod(3);
  CQBNCPackage* package = m_session->CreatePackage();
  package->PreparePackage(0x3000, 'L', 0x14);
  memset(package->AllocField(1, 100), 0, 100);
  ASSERT_EQ(m_session->SendRequestPackage(package), 0);
  delete package;
  std::vector<front::TPackage> sent = Parse(m_channel->written);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, 3);
  EXPECT_EQ(sent[0].body, front::Field(1, std::string(100, '\0')));
}

// What a read pass writes to standard output, byte for byte, pinned: one
// "no compress" line for every plain compression package (whatever its
// package turns out to be), nothing for coded packages, control frames or
// a compression header cut short, and the length line of a package that
// lies about its length. On the API thread the lines wait for a flush,
// which comes only after the pass.
TEST_F(QBNCSessionTest, AReadPassLogsItsLinesByteForByteAtItsEnd) {
  const front::TPackage plain = OneField(0xF101, "first");
  const front::TPackage coded = OneField(0xF101, std::string(40, '\0'));
  const front::TPackage second = OneField(0x4001, "second");
  front::TPackage lying = OneField(0xF101, "x");
  lying.contentLength = 4;
  std::string bytes = front::DataFrame(plain) + front::DataFrame(coded, true) + front::Heartbeat() +
                      front::Frame(2, std::string("\x01", 1)) + front::Frame(2, std::string("\x01\x00short", 7)) +
                      front::DataFrame(second) + front::DataFrame(lying) + front::DataFrame(plain);
  m_channel->input.push_back(bytes);

  char path[] = "/tmp/qbnc-log-pin-XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  unlink(path);
  std::string beforeFlush;
  {
    CStdoutTo redirect(file);
    CStdLogger::DeferFlushes(true);
    m_session->HandleInput();
    beforeFlush = FileContents(file);
    CStdLogger::FlushDeferred();
    CStdLogger::DeferFlushes(false);
  }
  std::string written = FileContents(file);
  close(file);
  EXPECT_EQ(beforeFlush, "");
  EXPECT_EQ(written,
            "no compress\n"
            "no compress\n"
            "no compress\n"
            "no compress\n"
            "QBNPackage Length Inconsistent: TransactionId=0000f101,Length()-QBNCHLEN=5 "
            "m_QBNCHeader.ContentLength=4\n");
  // The packages before the liar, in order; the liar ends the session.
  std::vector<TReceivedPackage> got = m_recorder.packages;
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].body, plain.body);
  EXPECT_EQ(got[1].body, coded.body);
  EXPECT_EQ(got[2].body, second.body);
  EXPECT_EQ(m_recorder.Reasons(), std::vector<int>{EVENT_QBNC_PACKAGE_ERROR});
}

// Wherever a read ends, the frame it cuts waits for the next read and every
// package comes out whole and in order, a data frame carrying an extension
// among them.
TEST(QBNCSessionReadsTest, AFrameCutByAReadIsTakenWholeWithTheNext) {
  const front::TPackage plain = OneField(0xF101, "first");
  const front::TPackage coded = OneField(0xF101, std::string(40, '\0'));
  front::TPackage tagged = OneField(0x4001, "third");
  tagged.number = 7;
  const std::string bytes =
      front::DataFrame(plain) + front::Heartbeat() + front::DataFrame(coded, true) +
      front::Frame(2, std::string("\x01\x00", 2) + front::QbncBytes(tagged), std::string("\x05\x01z", 3));
  const std::vector<front::TPackage> sent = {plain, coded, tagged};

  FILE* devNull = fopen("/dev/null", "w");
  ASSERT_NE(devNull, nullptr);
  {
  CStdoutTo quiet(fileno(devNull));  // a "no compress" line for each plain package
  for (size_t split = 1; split < bytes.size(); split++) {
    SCOPED_TRACE(split);
    CScriptedStreamChannel* channel = new CScriptedStreamChannel;
    CQBNCSession session(nullptr, channel);
    CSessionRecorder recorder;
    session.SetSessionCallback(&recorder);
    session.RegisterPackageHandler(&recorder);
    channel->input.push_back(bytes.substr(0, split));
    channel->input.push_back(bytes.substr(split));
    session.HandleInput();
    session.HandleInput();
    ASSERT_EQ(recorder.packages.size(), sent.size());
    for (size_t i = 0; i < sent.size(); i++) {
      EXPECT_EQ(recorder.packages[i].header.TransactionId, sent[i].tid);
      EXPECT_EQ(recorder.packages[i].header.SequenceNumber, sent[i].number);
      EXPECT_EQ(recorder.packages[i].body, sent[i].body);
    }
    EXPECT_TRUE(recorder.Reasons().empty());
  }
  }
  fclose(devNull);
}

}  // namespace
