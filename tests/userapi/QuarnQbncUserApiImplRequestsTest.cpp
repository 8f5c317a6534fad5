/*
 * Exercises the request operations of the user API against a test front that records every package
 * it receives. Two tables are checked first. The first is the request case table from AllRequests,
 * checked against stated counts and the library's field descriptors. The second is a row table
 * written out from RequestTableRows.def, checked against the library's request list from
 * QbncRequests.def. The threaded tests start a session through CApiOnFront, send each request with
 * a varied record, and match packages back to calls by request id. They check the header, the flow
 * (series 1 for dialog requests, 4 for queries), per-series numbering, refusals without a session,
 * query flow control and the flow-full refusal.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/FrontCodec.h"
#include "userapi/ApiOnFront.h"
#include "userapi/QuarnQbncUserApiImpl.h"
#include "userapi/RequestCases.h"

using requestcases::AllRequests;
using requesttests::CApiOnFront;
using requestcases::CRecordBytes;
using requestcases::TMembers;
using requestcases::TRequestCase;

namespace {

// Linear search by name; throws when the name is absent, so a misspelt name fails the test instead
// of handing back a bad reference.
const TRequestCase& Find(const char* name) {
  for (const TRequestCase& c : AllRequests())
    if (strcmp(c.name, name) == 0) return c;
  throw std::runtime_error(std::string("no request ") + name);
}

// The member list drives filling, sizing, encoding and comparing the record's stream.
TMembers MembersOf(const TRequestCase& c) {
  TMembers members;
  c.members(members);
  return members;
}

// A record of the case's type with varied bytes.
CRecordBytes VariedRecord(const TRequestCase& c, unsigned seed) {
  // The buffer is sized by recordSize and filled member by member from the seed, so different
  // seeds give records that can be told apart on the wire.
  CRecordBytes record(c.recordSize);
  requestcases::FillVaried(record, MembersOf(c), seed);
  return record;
}

// Returns the operation's own result: 0 when queued, -1 without a session, -2 or -3 on query
// limits and QUARN_REQUEST_FLOW_FULL, as the tests below expect.
int Call(ZVKGlobal::CQuarnQbncUserApi* api, const TRequestCase& c, CRecordBytes& record, int requestId) {
  return c.call(api, record.Data(), requestId);
}

// What the front must have received for a request: the header, one field
// of the record's id and stream length, and the record member by member.
void ExpectPackageOf(const front::TPackage& p, const TRequestCase& c, const CRecordBytes& record, int requestId) {
  SCOPED_TRACE(c.name);
  TMembers members = MembersOf(c);
  // The body is a 4-byte field header (16-bit field id, 16-bit stream length) followed by the
  // stream, so its size must be 4 + stream; CompareStream gives an empty string on a match.
  size_t stream = requestcases::StreamSize(members);
  EXPECT_EQ(p.tid, c.tid);
  EXPECT_EQ(p.series, c.query ? 4 : 1);
  EXPECT_EQ(p.chain, 'L');
  EXPECT_EQ(p.version, 0x14);
  EXPECT_EQ(p.requestId, static_cast<uint32_t>(requestId));
  EXPECT_EQ(p.fieldCount, 1);
  // ASSERT rather than EXPECT, so the Get16 reads below never run past a short body.
  ASSERT_EQ(p.body.size(), 4 + stream);
  EXPECT_EQ(front::Get16(p.body, 0), c.fieldId);
  EXPECT_EQ(front::Get16(p.body, 2), stream);
  EXPECT_EQ(requestcases::CompareStream(p.body.substr(4), record, members), "");
}

// The table stands on the figures stated for it, not on itself.
TEST(RequestTable, HoldsTheStatedRequests) {
  const std::vector<TRequestCase>& cases = AllRequests();
  // Stated figures: 240 requests, 240 distinct tids, 81 of them queries.
  ASSERT_EQ(cases.size(), 240u);
  std::set<unsigned> tids;
  int queries = 0;
  for (const TRequestCase& c : cases) {
    tids.insert(c.tid);
    // The query flag must match the six-character "ReqQry" prefix; "ReqQuery..." names differ in
    // that prefix and so must not be queries, which the last two checks pin down.
    bool named = strncmp(c.name, "ReqQry", 6) == 0;
    EXPECT_EQ(c.query, named) << c.name;
    if (c.query) queries++;
    // Every record of a request is the size its members give, and the
    // library's descriptor agrees on the stream.
    const CFieldDescribe* d = FindFieldDescribe(c.fieldId);
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_EQ(static_cast<size_t>(d->StreamSize), requestcases::StreamSize(MembersOf(c))) << c.name;
    EXPECT_EQ(static_cast<size_t>(d->StructSize), c.recordSize) << c.name;
  }
  EXPECT_EQ(tids.size(), 240u);
  EXPECT_EQ(queries, 81);
  // The largest stated stream (790 bytes) and the smallest (4 bytes).
  EXPECT_EQ(requestcases::StreamSize(MembersOf(Find("ReqOpenAccountByFuture"))), 790u);
  EXPECT_EQ(requestcases::StreamSize(MembersOf(Find("ReqCancelAccountByFuture"))), 790u);
  EXPECT_EQ(requestcases::StreamSize(MembersOf(Find("ReqInsCurrDRIdentity"))), 4u);
  EXPECT_FALSE(Find("ReqQueryBrokerDeposit").query);
  EXPECT_FALSE(Find("ReqQueryCFMMCTradingAccountToken").query);
}

// The request table written out apart from the request list, row by row
// as the fronts know it. Each row calls its operation with a record of
// the row's type, so a row naming the wrong record does not compile.
struct TRequestRow {
  unsigned tid;
  const char* name;
  const char* record;
  unsigned fieldId;
  bool query;
  unsigned responseTid;
  size_t recordSize;
  // A captureless lambda from the row macro, converted to a plain function pointer; it casts the
  // void* back to the row's record type.
  int (*call)(ZVKGlobal::CQuarnQbncUserApi* api, void* record, int requestId);
};

#define DIALOG false
#define QUERY true
// Stringizes the operation and record names, takes sizeof of CQuarnQbnc<record>Field, and builds a
// lambda that calls api->operation with that type, so a wrong record in a row fails to compile.
// DIALOG and QUERY give the query flag; each .def line expands to one initializer with its
// trailing comma.
#define QBNC_REQUEST_ROW(tid, operation, record, fieldId, flow, responseTid)                   \
  {tid,                                                                                          \
   #operation,                                                                                   \
   #record,                                                                                      \
   fieldId,                                                                                      \
   flow,                                                                                         \
   responseTid,                                                                                  \
   sizeof(ZVKGlobal::CQuarnQbnc##record##Field),                                                 \
   [](ZVKGlobal::CQuarnQbncUserApi* api, void* r, int requestId) {                               \
     return api->operation(static_cast<ZVKGlobal::CQuarnQbnc##record##Field*>(r), requestId);    \
   }},
const TRequestRow kRequestRows[] = {
#include "userapi/RequestTableRows.def"
};
#undef QBNC_REQUEST_ROW

// The request list as the library holds it.
struct TListedRequest {
  const char* name;
  const char* record;
  unsigned tid;
  unsigned fieldId;
  unsigned responseTid;
  bool query;
};
// The field id comes from the library's own CQBN<record>Field::FIELD_ID, so the comparison below
// tests the row's written-out field id against the type.
#define QBNC_REQUEST(operation, record, tid, responseTid, flow) \
  {#operation, #record, tid, CQBN##record##Field::FIELD_ID, responseTid, flow},
const TListedRequest kListedRequests[] = {
#include "userapi/QbncRequests.def"
};
#undef QBNC_REQUEST
#undef DIALOG
#undef QUERY

TEST(RequestTable, EveryRequestIsItsRowOfTheWrittenOutTable) {
  // Both tables must hold 240 entries before they are matched one to one.
  const size_t rows = sizeof(kRequestRows) / sizeof(kRequestRows[0]);
  ASSERT_EQ(rows, 240u);
  ASSERT_EQ(sizeof(kListedRequests) / sizeof(kListedRequests[0]), rows);
  std::map<std::string, const TRequestRow*> byName;
  std::set<unsigned> responses;
  int queries = 0;
  int ownResponses = 0;
  for (size_t i = 0; i < rows; i++) {
    const TRequestRow& row = kRequestRows[i];
    // emplace and insert return false in .second on a duplicate, so names and response tids must
    // each be unique.
    EXPECT_TRUE(byName.emplace(row.name, &row).second) << row.name;
    EXPECT_TRUE(responses.insert(row.responseTid).second) << row.name;
    // Most responses use tid + 1; exactly 4 rows answer under some other tid.
    if (row.responseTid != row.tid + 1) ownResponses++;
    if (i > 0) {
      // Rows are sorted strictly ascending by tid.
      EXPECT_GT(row.tid, kRequestRows[i - 1].tid) << row.name;
    }
    if (row.query) queries++;
    // The row's record type is the one its field id stands for.
    const CFieldDescribe* d = FindFieldDescribe(row.fieldId);
    ASSERT_NE(d, nullptr) << row.name;
    EXPECT_EQ(static_cast<size_t>(d->StructSize), row.recordSize) << row.name;
  }
  EXPECT_EQ(queries, 81);
  EXPECT_EQ(ownResponses, 4);
  for (const TListedRequest& listed : kListedRequests) {
    SCOPED_TRACE(listed.name);
    auto found = byName.find(listed.name);
    ASSERT_NE(found, byName.end());
    const TRequestRow& row = *found->second;
    EXPECT_EQ(listed.tid, row.tid);
    EXPECT_STREQ(listed.record, row.record);
    EXPECT_EQ(listed.fieldId, row.fieldId);
    EXPECT_EQ(listed.query, row.query);
    EXPECT_EQ(listed.responseTid, row.responseTid);
    // Each listed request consumes its row; with equal counts and unique names, the final empty
    // map means an exact one-to-one match.
    byName.erase(found);
  }
  EXPECT_TRUE(byName.empty());
}

// Distinct id per index, negated for odd indices so the unsigned 32-bit form on the wire is tested
// too: index 0 gives 1, index 1 gives -7920, index 2 gives 15839.
int RequestIdOf(size_t index) {
  int id = static_cast<int>(index) * 7919 + 1;
  return index % 2 == 0 ? id : -id;
}

class RequestOperationsThreaded : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp stops the test before its body runs.
  void SetUp() override { ASSERT_TRUE(m.Start()); }
  ZVKGlobal::CQuarnQbncUserApiImplBase* Engine() {
    // The cast to the implementation class reaches the engine base, whose GetSubscriber the
    // flow-control tests use.
    return static_cast<ZVKGlobal::CQuarnQbncUserApiImpl*>(m.api);
  }
  CApiOnFront m;
};

TEST_F(RequestOperationsThreaded, EveryRequestSendsItsRecordAsTheOneField) {
  const std::vector<TRequestCase>& cases = AllRequests();
  std::vector<CRecordBytes> records;
  std::map<uint32_t, size_t> byRequestId;
  for (size_t i = 0; i < cases.size(); i++) {
    records.push_back(VariedRecord(cases[i], static_cast<unsigned>(i)));
    // Keyed by the uint32_t form, because that is what the package's requestId holds for negative
    // ids.
    byRequestId[static_cast<uint32_t>(RequestIdOf(i))] = i;
  }
  for (size_t i = 0; i < cases.size(); i++)
    ASSERT_EQ(Call(m.api, cases[i], records[i], RequestIdOf(i)), 0) << cases[i].name;

  // All 240 requests must arrive within a larger wait limit.
  ASSERT_TRUE(m.front.WaitForPackages(cases.size(), 10000));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), cases.size());
  EXPECT_FALSE(m.front.SawError());
  // Each flow sends in the order of the calls, numbered from 1.
  std::map<uint16_t, size_t> lastIndex;
  std::map<uint16_t, uint32_t> lastNumber;
  std::set<size_t> seen;
  for (const front::TPackage& p : packages) {
    auto found = byRequestId.find(p.requestId);
    ASSERT_NE(found, byRequestId.end()) << std::hex << p.requestId;
    size_t i = found->second;
    ASSERT_TRUE(seen.insert(i).second) << cases[i].name;
    ExpectPackageOf(p, cases[i], records[i], RequestIdOf(i));
    if (lastIndex.count(p.series) != 0) {
      EXPECT_GT(i, lastIndex[p.series]) << cases[i].name;
    }
    EXPECT_EQ(p.number, lastNumber[p.series] + 1) << cases[i].name;
    lastIndex[p.series] = i;
    lastNumber[p.series] = p.number;
  }
  // 240 − 81 = 159 dialog requests on series 1, and 81 queries on series 4.
  EXPECT_EQ(lastNumber[1], 159u);
  EXPECT_EQ(lastNumber[4], 81u);
}

// Every operation, called through the interface, sends its row of the
// written-out table: its TID, on its flow, with its record's field.
TEST_F(RequestOperationsThreaded, EveryOperationSendsItsRowOfTheWrittenOutTable) {
  const size_t rows = sizeof(kRequestRows) / sizeof(kRequestRows[0]);
  for (size_t i = 0; i < rows; i++) {
    // Only the header and field id are checked here, not the record's content; request id i + 1
    // maps each package back to its row.
    CRecordBytes record(kRequestRows[i].recordSize);
    ASSERT_EQ(kRequestRows[i].call(m.api, record.Data(), static_cast<int>(i) + 1), 0) << kRequestRows[i].name;
  }
  ASSERT_TRUE(m.front.WaitForPackages(rows));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), rows);
  std::set<uint32_t> seen;
  for (const front::TPackage& p : packages) {
    // Range and uniqueness are checked before the id is used to index kRequestRows.
    ASSERT_GE(p.requestId, 1u);
    ASSERT_LE(p.requestId, rows);
    ASSERT_TRUE(seen.insert(p.requestId).second);
    const TRequestRow& row = kRequestRows[p.requestId - 1];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(p.tid, row.tid);
    EXPECT_EQ(p.series, row.query ? 4 : 1);
    EXPECT_EQ(p.fieldCount, 1);
    ASSERT_GE(p.body.size(), 2u);
    EXPECT_EQ(front::Get16(p.body, 0), row.fieldId);
  }
}

TEST_F(RequestOperationsThreaded, SharedRecordsSendTheSameBodyUnderTheirOwnTid) {
  // Requests of each group share one record type; rows are padded with nullptr to a width of 4.
  const char* const groups[][4] = {
      {"ReqInsProduct", "ReqUpdProduct", nullptr, nullptr},
      {"ReqSyncDeposit", "ReqSyncCredit", "ReqSyncMortgage", "ReqSyncCharge"},
      {"ReqForceUserLogout", "ReqForceUserExit", nullptr, nullptr},
  };
  int requestId = 100;
  size_t expected = 0;
  for (const auto& group : groups) {
    // One record, built for the first member of the group, is sent unchanged by every member.
    CRecordBytes record = VariedRecord(Find(group[0]), 77);
    for (const char* name : group) {
      if (name == nullptr) break;
      ASSERT_EQ(Call(m.api, Find(name), record, requestId++), 0) << name;
      expected++;
    }
  }
  ASSERT_TRUE(m.front.WaitForPackages(expected));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), expected);
  size_t at = 0;
  for (const auto& group : groups) {
    // None of these names start with "ReqQry", so they all travel on series 1 in call order; the
    // first package of each group serves as the reference body.
    const std::string& body = packages[at].body;
    for (const char* name : group) {
      if (name == nullptr) break;
      EXPECT_EQ(packages[at].tid, Find(name).tid) << name;
      EXPECT_EQ(packages[at].body, body) << name;
      at++;
    }
  }
}

// Requests made with no session are refused and never turn up later.
TEST(RequestsWithoutSessionThreaded, GiveMinusOneAndNothingReachesTheNextSession) {
  // No Start yet, so there is no session.
  CApiOnFront m;
  const std::vector<TRequestCase>& cases = AllRequests();
  std::vector<CRecordBytes> records;
  for (size_t i = 0; i < cases.size(); i++) records.push_back(VariedRecord(cases[i], static_cast<unsigned>(i)));
  for (size_t i = 0; i < cases.size(); i++)
    EXPECT_EQ(Call(m.api, cases[i], records[i], RequestIdOf(i)), -1) << cases[i].name << " before Init";

  // After the loss of a session: the flows are gone before the callback.
  std::vector<int> afterLoss;
  // Runs at disconnect; the flows are already gone by then, so every call made inside must return
  // -1.
  m.spi.onDisconnected = [&](int) {
    for (size_t i = 0; i < cases.size(); i++) afterLoss.push_back(Call(m.api, cases[i], records[i], RequestIdOf(i)));
  };
  ASSERT_TRUE(m.Start());
  const TRequestCase& dialog = Find("ReqUserLogout");
  const TRequestCase& query = Find("ReqQryOrder");
  CRecordBytes marker = VariedRecord(dialog, 1);
  CRecordBytes queryMarker = VariedRecord(query, 2);
  // One package on each series before the loss, so both series have used number 1; after
  // reconnecting, each must restart at 1.
  ASSERT_EQ(Call(m.api, dialog, marker, 424242), 0);
  ASSERT_EQ(Call(m.api, query, queryMarker, 434343), 0);
  ASSERT_TRUE(m.front.WaitForPackages(2));

  // ClearRecord drops what was received so only post-reconnect packages count; Close ends the
  // connection, and the API reconnects (second WaitConnected).
  m.front.ClearRecord();
  m.front.Close();
  ASSERT_TRUE(m.spi.WaitDisconnected(1));
  ASSERT_TRUE(m.spi.WaitConnected(2));
  // Cleared so that later disconnects, such as at teardown, do not call the requests again.
  m.spi.onDisconnected = nullptr;
  ASSERT_EQ(afterLoss.size(), cases.size());
  for (size_t i = 0; i < cases.size(); i++) EXPECT_EQ(afterLoss[i], -1) << cases[i].name << " after the loss";

  ASSERT_EQ(Call(m.api, dialog, marker, 525252), 0);
  ASSERT_EQ(Call(m.api, query, queryMarker, 535353), 0);
  ASSERT_TRUE(m.front.WaitForPackages(2));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), 2u);
  // Series 1 and 4 each start again at 1 on the new session.
  for (const front::TPackage& p : packages) {
    EXPECT_TRUE(p.requestId == 525252u || p.requestId == 535353u) << p.requestId;
    EXPECT_EQ(p.number, 1u);
  }
}

// A clock that never moves keeps the per-second query limit from resetting between calls.
time_t FixedClock() { return 1700000000; }

class QueryFlowControlThreaded : public RequestOperationsThreaded {
 protected:
  // Restores the default clock so later tests do not inherit the fixed one.
  void TearDown() override { ZVKGlobal::CQuarnQbncUserSubscriber::SetClock(nullptr); }
  // The subscriber of series 4, which carries the queries.
  ZVKGlobal::CQuarnQbncUserSubscriber* Queries() { return Engine()->GetSubscriber(4); }
};

TEST_F(QueryFlowControlThreaded, RefusalsSendNothingAndSpareTheDialogFlow) {
  ZVKGlobal::CQuarnQbncUserSubscriber::SetClock(&FixedClock);
  ASSERT_NE(Queries(), nullptr);
  const TRequestCase& order = Find("ReqQryOrder");
  const TRequestCase& trade = Find("ReqQryTrade");
  const TRequestCase& deposit = Find("ReqQueryBrokerDeposit");
  const TRequestCase& token = Find("ReqQueryCFMMCTradingAccountToken");
  const TRequestCase& insert = Find("ReqOrderInsert");
  CRecordBytes orderRecord = VariedRecord(order, 3);
  CRecordBytes tradeRecord = VariedRecord(trade, 4);
  CRecordBytes depositRecord = VariedRecord(deposit, 5);
  CRecordBytes tokenRecord = VariedRecord(token, 6);
  CRecordBytes insertRecord = VariedRecord(insert, 7);

  // One query unanswered at most.
  Queries()->SetQueryLimits(1, 100);
  // SetQueryLimits(1, 100) allows one unanswered query at a time; the order is accepted and stays
  // unanswered, so the trade query is refused with -2.
  ASSERT_EQ(Call(m.api, order, orderRecord, 1), 0);
  EXPECT_EQ(Call(m.api, trade, tradeRecord, 2), -2);
  // Named like queries, but on the dialog flow: never refused.
  EXPECT_EQ(Call(m.api, deposit, depositRecord, 3), 0);
  EXPECT_EQ(Call(m.api, token, tokenRecord, 4), 0);
  // The next request after a refusal carries only its own field.
  EXPECT_EQ(Call(m.api, insert, insertRecord, 5), 0);

  // One query a second at most; the clock stands still.
  Queries()->CleanControl();
  // CleanControl discards the unanswered order; with one query a second and a frozen clock, the
  // second query in that second is refused with -3.
  Queries()->SetQueryLimits(100, 1);
  ASSERT_EQ(Call(m.api, trade, tradeRecord, 6), 0);
  EXPECT_EQ(Call(m.api, order, orderRecord, 7), -3);
  EXPECT_EQ(Call(m.api, deposit, depositRecord, 8), 0);

  // Six packages, for request ids 1, 3, 4, 5, 6 and 8; the refused 2 and 7 never reach the front.
  ASSERT_TRUE(m.front.WaitForPackages(6));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), 6u);
  std::map<uint32_t, const front::TPackage*> byId;
  for (const front::TPackage& p : packages) byId[p.requestId] = &p;
  EXPECT_EQ(byId.count(2), 0u);
  EXPECT_EQ(byId.count(7), 0u);
  ASSERT_EQ(byId.count(1), 1u);
  ExpectPackageOf(*byId[1], order, orderRecord, 1);
  ASSERT_EQ(byId.count(3), 1u);
  ExpectPackageOf(*byId[3], deposit, depositRecord, 3);
  ASSERT_EQ(byId.count(4), 1u);
  ExpectPackageOf(*byId[4], token, tokenRecord, 4);
  ASSERT_EQ(byId.count(5), 1u);
  ExpectPackageOf(*byId[5], insert, insertRecord, 5);
  ASSERT_EQ(byId.count(6), 1u);
  ExpectPackageOf(*byId[6], trade, tradeRecord, 6);
  ASSERT_EQ(byId.count(8), 1u);
  ExpectPackageOf(*byId[8], deposit, depositRecord, 8);
}

// Requests from several threads at once each reach the flow whole.
TEST_F(RequestOperationsThreaded, ConcurrentRequestsArriveWhole) {
  // The largest record (790-byte stream) on the dialog flow against a query, so sends from the two
  // threads interleave.
  const TRequestCase& big = Find("ReqOpenAccountByFuture");
  const TRequestCase& small = Find("ReqQryOrder");
  const int kPerThread = 200;
  std::vector<std::thread> threads;
  std::vector<CRecordBytes> records;
  records.push_back(VariedRecord(big, 11));
  records.push_back(VariedRecord(small, 12));
  std::atomic<int> failures(0);
  for (int t = 0; t < 2; t++) {
    threads.emplace_back([&, t] {
      const TRequestCase& c = t == 0 ? big : small;
      // Each thread works on its own copy of the record.
      CRecordBytes record = records[t];
      for (int i = 0; i < kPerThread; i++)
        if (Call(m.api, c, record, t * 100000 + i) != 0) failures++;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_TRUE(m.front.WaitForPackages(2 * kPerThread, 10000));
  std::vector<front::TPackage> packages = m.front.Packages();
  ASSERT_EQ(packages.size(), static_cast<size_t>(2 * kPerThread));
  for (const front::TPackage& p : packages) {
    // Thread 1's ids start at 100000 and thread 0's run from 0 to 199.
    int t = p.requestId >= 100000 ? 1 : 0;
    ExpectPackageOf(p, t == 0 ? big : small, records[t], static_cast<int>(p.requestId));
    // Stops at the first failure instead of repeating it for up to 400 packages.
    if (HasFailure()) break;
  }
}

}  // namespace

namespace {

// A front that accepts and never reads: the session's socket fills, the
// publisher stops, and the request flows fill up behind it.
TEST(RequestFlowFullThreaded, RefusesWithTheFlowFullCodeOnceTenThousandWait) {
  std::string location;
  int listener = requesttests::ListenOn("127.0.0.1", &location, 4096);
  ASSERT_GE(listener, 0);
  requesttests::CTempDirectory dir;
  requesttests::CRequestSpi spi;
  int connection = -1;
  ZVKGlobal::CQuarnQbncUserApi* api = requesttests::StartOnListener(listener, location, dir, spi, &connection);
  EXPECT_GE(connection, 0);
  EXPECT_TRUE(spi.WaitConnected(1));

  // Each flow takes requests until ten thousand wait unsent behind what
  // the socket holds. (The sender may still free a few places after the
  // refusal, so only the first refusal is certain.)
  for (const char* name : {"ReqOpenAccountByFuture", "ReqQryOrder"}) {
    SCOPED_TRACE(name);
    const TRequestCase& c = Find(name);
    CRecordBytes record = VariedRecord(c, 9);
    int accepted = 0;
    int result = 0;
    while (accepted < 200000 && (result = Call(api, c, record, accepted)) == 0) accepted++;
    EXPECT_EQ(result, ZVKGlobal::QUARN_REQUEST_FLOW_FULL);
    // At least ten thousand requests must be taken before the first refusal.
    EXPECT_GE(accepted, 10000);
  }
  api->Release();
  if (connection >= 0) close(connection);
  close(listener);
}

}  // namespace
