/*
 * Exercises flows kept in a pair of files under a prefix. name.con holds each object as a
 * four-byte big-endian length and its bytes. name.id holds a two-byte phase number, then one
 * 16-byte record per hundred objects that begins with the content offset as eight big-endian
 * bytes. The helpers build expected file bytes directly, so tests compare whole files. CFileFlow
 * is checked for reading, reopening from another process, crash repair, truncation and phase
 * changes that move the files into a dated directory; then the cached flow over it, the six-byte
 * counter flow and an index view over another flow.
 */
#include "datastruct/FileFlow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "datastruct/CachedFileFlow.h"
#include "datastruct/CounterFlow.h"
#include "datastruct/IndexPackageFlow.h"
#include "support/Fatal.h"
#include "support/TempDir.h"

namespace {

// Lengths vary with id % 7 so neighbouring objects differ in size; Object(8) is object-8 followed
// by one star.
std::string Object(int id) { return "object-" + std::to_string(id) + std::string(id % 7, '*'); }

// Fills from the last byte backwards, so BigEndian(0x0102, 4) is 00 00 01 02; bits beyond size
// bytes are dropped.
std::string BigEndian(uint64_t value, int size) {
  std::string bytes(size, '\0');
  for (int i = size - 1; i >= 0; i--, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
  return bytes;
}

// The content file of objects 0 .. count - 1 as Object() makes them.
std::string ContentOf(int from, int count) {
  // Covers ids from up to count - 1, each prefixed by its four-byte length.
  std::string bytes;
  for (int id = from; id < count; id++) bytes += BigEndian(Object(id).size(), 4) + Object(id);
  return bytes;
}

// 64 bytes hold every Object() used here; a negative result is returned as text like <-1> so it
// compares with strings.
std::string Read(CReadOnlyFlow& flow, int id) {
  char buffer[64];
  int length = flow.Get(id, buffer, sizeof(buffer));
  return length < 0 ? "<" + std::to_string(length) + ">" : std::string(buffer, length);
}

void AppendObjects(CFlow& flow, int from, int to) {
  for (int id = from; id < to; id++) {
    std::string object = Object(id);
    // Each append must return its position as id, which also checks the flow's count before the
    // call.
    ASSERT_EQ(flow.Append(object.data(), static_cast<int>(object.size())), id);
  }
}

class FileFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.Valid()); }
  std::string Prefix() const { return dir_.Prefix(); }
  std::string IdFile(const std::string& name = "flow") const { return dir_.Path(name + ".id"); }
  std::string ContentFile(const std::string& name = "flow") const { return dir_.Path(name + ".con"); }
  std::unique_ptr<CFileFlow> Open(bool reuse) {
    return std::make_unique<CFileFlow>("flow", Prefix().c_str(), reuse);
  }
  CTempDir dir_;
};

TEST_F(FileFlowTest, FilesHoldThePhaseTheObjectsAndEveryHundredthOffset) {
  auto flow = Open(false);
  // A new flow holds phase 0 in two bytes and no objects.
  EXPECT_EQ(ReadWholeFile(IdFile()), std::string(2, '\0'));
  EXPECT_EQ(ReadWholeFile(ContentFile()), "");

  AppendObjects(*flow, 0, 99);
  // No index record exists until the hundredth object is written.
  EXPECT_EQ(ReadWholeFile(IdFile()).size(), 2u);
  AppendObjects(*flow, 99, 100);
  std::string content = ContentOf(0, 100);
  EXPECT_EQ(ReadWholeFile(ContentFile()), content);
  EXPECT_EQ(flow->GetContentSize(), static_cast<int64_t>(content.size()));
  // The record written at 100 objects holds the content size at that point, where object 100 will
  // start, then eight zero bytes.
  EXPECT_EQ(ReadWholeFile(IdFile()), std::string(2, '\0') + BigEndian(content.size(), 8) + std::string(8, '\0'));

  // An empty object is a length alone.
  EXPECT_EQ(flow->Append(nullptr, 0), 100);
  EXPECT_EQ(ReadWholeFile(ContentFile()), content + BigEndian(0, 4));
  EXPECT_EQ(Read(*flow, 100), "");
  EXPECT_EQ(*flow->GetCountPtr(), 101);
}

TEST_F(FileFlowTest, ReadsAreBoundsChecked) {
  auto flow = Open(false);
  AppendObjects(*flow, 0, 3);
  for (int id : {0, 1, 2, 1, 0, 2}) EXPECT_EQ(Read(*flow, id), Object(id));
  EXPECT_EQ(Read(*flow, 3), "<-1>");
  EXPECT_EQ(Read(*flow, -1), "<-1>");
  char small[4];
  // A buffer shorter than object-0 ends the process instead of returning an error.
  EXPECT_FATAL(flow->Get(0, small, sizeof(small)),
               "RuntimeError:Insufficient buffer length while reading CFlow in line 138 of file datastruct/FileFlow");
}

// The files are the flow: another process opening them with reuse sees
// every object the first one wrote.
TEST_F(FileFlowTest, SecondProcessReopensTheFlow) {
  auto flow = Open(false);
  flow->SetCommPhaseNo(1234);
  AppendObjects(*flow, 0, 250);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CFileFlow reopened("flow", Prefix().c_str(), true);
    bool same = reopened.GetCount() == 250 && reopened.GetCommPhaseNo() == 1234;
    // These ids lie on both sides of the records for 100 and 200 and inside the last partial
    // hundred. The child reports the outcome only through its exit status, which the parent
    // checks.
    for (int id : {249, 0, 150, 151, 99, 100, 200}) same = same && Read(reopened, id) == Object(id);
    std::string object = Object(250);
    same = same && reopened.Append(object.data(), static_cast<int>(object.size())) == 250;
    _exit(same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 251));
  flow.reset();

  auto again = Open(true);
  EXPECT_EQ(again->GetCount(), 251);
  for (int id = 0; id < 251; id++) ASSERT_EQ(Read(*again, id), Object(id));
  AppendObjects(*again, 251, 300);
  // Records now exist for 100, 200 and 300 objects.
  EXPECT_EQ(ReadWholeFile(IdFile()).size(), 2u + 3 * 16);
}

TEST_F(FileFlowTest, ContentCutInsideAnObjectIsFatalOnReopen) {
  AppendObjects(*Open(false), 0, 5);
  std::string content = ReadWholeFile(ContentFile());
  // Dropping two bytes leaves the last object shorter than its length says.
  WriteWholeFile(ContentFile(), content.substr(0, content.size() - 2));
  EXPECT_FATAL(Open(true),
               "RuntimeError:size!=m_nContentSize \\|\\| i>=BLOCK_SIZE in line 234 of file datastruct/FileFlow");
}

// A crash after the hundredth object but before its index record, or in
// the middle of the record: the flow opens and the record is written.
TEST_F(FileFlowTest, CrashBeforeTheIndexRecordIsRepairedOnReopen) {
  AppendObjects(*Open(false), 0, 230);
  std::string id = ReadWholeFile(IdFile());
  ASSERT_EQ(id.size(), 2u + 2 * 16);
  // Keeps only the record for 100, or that plus nine bytes of the one for 200. Reopening must
  // rebuild exactly the original id file.
  for (size_t kept : {2u + 16u, 2u + 16u + 9u}) {
    WriteWholeFile(IdFile(), id.substr(0, kept));
    auto flow = Open(true);
    EXPECT_EQ(flow->GetCount(), 230);
    EXPECT_EQ(ReadWholeFile(IdFile()), id);
    for (int i : {229, 199, 200, 0}) EXPECT_EQ(Read(*flow, i), Object(i));
  }
}

TEST_F(FileFlowTest, TruncateCutsBothFiles) {
  auto flow = Open(false);
  AppendObjects(*flow, 0, 250);
  // A length beyond the count changes nothing and still returns true.
  EXPECT_TRUE(flow->Truncate(300));
  EXPECT_EQ(flow->GetCount(), 250);
  // Reading 149 leaves the read position at the start of 150. After truncation, reading 150 must
  // fail instead of following on from there.
  ASSERT_EQ(Read(*flow, 149), Object(149));  // the next read would follow it
  EXPECT_TRUE(flow->Truncate(150));
  EXPECT_EQ(flow->GetCount(), 150);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 150));
  // Only the record for 100 survives; appending up to 210 writes the one for 200 again.
  EXPECT_EQ(ReadWholeFile(IdFile()).size(), 2u + 16);
  EXPECT_EQ(Read(*flow, 150), "<-1>");
  AppendObjects(*flow, 150, 210);
  EXPECT_EQ(Read(*flow, 150), Object(150));
  EXPECT_EQ(ReadWholeFile(IdFile()).size(), 2u + 2 * 16);
  EXPECT_TRUE(flow->Truncate(0));
  EXPECT_EQ(ReadWholeFile(ContentFile()), "");
  EXPECT_EQ(ReadWholeFile(IdFile()), std::string(2, '\0'));
  EXPECT_FALSE(flow->Truncate(-1));
}

TEST_F(FileFlowTest, PhaseChangeBacksUpRealDatesOnly) {
  auto flow = Open(false);
  flow->SetCommPhaseNo(7305);
  AppendObjects(*flow, 0, 3);
  // Phase numbers count days as CDate does, so 7305 is 19991231 and 7306 is 20000101. Leaving 7305
  // empties the flow without a backup.
  flow->SetCommPhaseNo(7306);  // 19991231 is before any backup
  EXPECT_EQ(flow->GetCount(), 0);
  EXPECT_FALSE(FileExists(dir_.Path("19991231")));
  // After the change the id file is the new phase alone.
  EXPECT_EQ(ReadWholeFile(IdFile()), BigEndian(7306, 2));

  AppendObjects(*flow, 0, 120);
  std::string id = ReadWholeFile(IdFile());
  flow->SetCommPhaseNo(7306);  // the same phase changes nothing
  EXPECT_EQ(flow->GetCount(), 120);
  // Leaving phase 7306 moves both files into 20000101 under the prefix and starts empty ones with
  // phase 7307.
  flow->SetCommPhaseNo(7307);
  EXPECT_EQ(ReadWholeFile(dir_.Path("20000101/flow.id")), id);
  EXPECT_EQ(ReadWholeFile(dir_.Path("20000101/flow.con")), ContentOf(0, 120));
  EXPECT_EQ(ReadWholeFile(IdFile()), BigEndian(7307, 2));
  EXPECT_EQ(ReadWholeFile(ContentFile()), "");
  EXPECT_EQ(flow->GetCount(), 0);
  AppendObjects(*flow, 0, 1);
  EXPECT_EQ(Read(*flow, 0), Object(0));
}

// Reading on after a phase change starts from the new files, not from
// where the last read of the old ones ended. The new first object holds
// what reads as a whole object at that old position.
TEST_F(FileFlowTest, APhaseChangeForgetsWhereTheLastReadEnded) {
  auto flow = Open(false);
  std::string old = "x";
  ASSERT_EQ(flow->Append(&old[0], 1), 0);
  ASSERT_EQ(flow->Append(&old[0], 1), 1);
  EXPECT_EQ(Read(*flow, 0), old);
  flow->SetCommPhaseNo(7305);
  // Each old object took 5 bytes, so the last read ended at offset 5. In the new content that
  // offset holds 00 00 00 03 'bad' inside this object, which would read as the three-byte object
  // bad if the old position were kept.
  std::string first("?\0\0\0\x03" "bad", 8);
  std::string second = "the second object";
  ASSERT_EQ(flow->Append(&first[0], static_cast<int>(first.size())), 0);
  ASSERT_EQ(flow->Append(&second[0], static_cast<int>(second.size())), 1);
  EXPECT_EQ(Read(*flow, 1), second);
  EXPECT_EQ(Read(*flow, 0), first);
}

// Emptying the files after a failed move would lose them: the flow keeps
// its files and its phase instead.
TEST_F(FileFlowTest, FailedBackupKeepsTheFilesAndThePhase) {
  auto flow = Open(false);
  flow->SetCommPhaseNo(7306);
  AppendObjects(*flow, 0, 120);
  std::string id = ReadWholeFile(IdFile());
  std::string content = ReadWholeFile(ContentFile());

  // The content file cannot be moved onto a directory: the id file, moved
  // first, comes back.
  ASSERT_EQ(mkdir(dir_.Path("20000101").c_str(), 0775), 0);
  ASSERT_EQ(mkdir(dir_.Path("20000101/flow.con").c_str(), 0775), 0);
  flow->SetCommPhaseNo(7307);
  EXPECT_EQ(flow->GetCommPhaseNo(), 7306);
  EXPECT_EQ(flow->GetCount(), 120);
  EXPECT_EQ(ReadWholeFile(IdFile()), id);
  EXPECT_EQ(ReadWholeFile(ContentFile()), content);
  EXPECT_FALSE(FileExists(dir_.Path("20000101/flow.id")));
  EXPECT_EQ(Read(*flow, 119), Object(119));
  AppendObjects(*flow, 120, 121);

  // Nothing can be moved into a backup "directory" that is a file.
  ASSERT_EQ(rmdir(dir_.Path("20000101/flow.con").c_str()), 0);
  ASSERT_EQ(rmdir(dir_.Path("20000101").c_str()), 0);
  // With a plain file where the backup directory belongs, the phase stays and the content file
  // keeps all 121 objects.
  WriteWholeFile(dir_.Path("20000101"), "in the way");
  flow->SetCommPhaseNo(7307);
  EXPECT_EQ(flow->GetCommPhaseNo(), 7306);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 121));

  // Once the way is clear the backup is made.
  ASSERT_EQ(unlink(dir_.Path("20000101").c_str()), 0);
  flow->SetCommPhaseNo(7307);
  EXPECT_EQ(flow->GetCommPhaseNo(), 7307);
  EXPECT_EQ(ReadWholeFile(dir_.Path("20000101/flow.con")), ContentOf(0, 121));
}

TEST_F(FileFlowTest, NamesAndPaths) {
  { CFileFlow flow(0x2a, Prefix().c_str(), false); }
  EXPECT_TRUE(FileExists(dir_.Path("0000002a.id")));
  EXPECT_TRUE(FileExists(dir_.Path("0000002a.con")));

  // Too long for its buffer or for a path: refused, not cut into the name
  // of other files.
  std::string longName(CFileFlow::kNameSize, 'n');
  EXPECT_FATAL(CFileFlow(longName.c_str(), Prefix().c_str(), false),
               "RuntimeError:CFlow file name too long in line 60 of file datastruct/FileFlow");
  std::string longPath = Prefix() + std::string(200, 'p');
  EXPECT_FATAL(CFileFlow("f", longPath.c_str(), false), "CFlow file name too long");
  // The directory must already exist; a missing one is fatal.
  EXPECT_FATAL(CFileFlow("f", (Prefix() + "missing/").c_str(), false),
               "RuntimeError:can not open CFlow file in line 175 of file datastruct/FileFlow");
}

TEST_F(FileFlowTest, CachedFileFlowWritesThroughAndReloads) {
  {
    // Keeps ten objects in memory, each at most 64 bytes, over the files of the same name.
    CCachedFileFlow flow("flow", Prefix().c_str(), false, 10, 64);
    AppendObjects(flow, 0, 150);
    EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 150));
    EXPECT_EQ(flow.GetUnderCount(), 150);
    // 140 to 149 are the ten kept in memory; 0 and 139 must come from the files.
    for (int id : {0, 139, 140, 149}) EXPECT_EQ(Read(flow, id), Object(id));
  }
  // Reopened with reuse, the count comes from the files.
  CCachedFileFlow reopened("flow", Prefix().c_str(), true, 10, 64);
  EXPECT_EQ(reopened.GetCount(), 150);
  for (int id : {149, 0, 75}) EXPECT_EQ(Read(reopened, id), Object(id));
  EXPECT_EQ(*reopened.GetCountPtr(), 150);
  EXPECT_TRUE(reopened.Truncate(100));
  EXPECT_EQ(reopened.GetCount(), 100);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 100));

  CFileFlow other("other", Prefix().c_str(), false);
  // Only its own file flow may be attached. Any other is a design error; the own one returns 0 and
  // keeps the count.
  EXPECT_FATAL(reopened.AttachUnderFlow(&other),
               "DesignError:CCachedFileFlow can't attach under flow in line 38 of file datastruct/CachedFileFlow");
  EXPECT_EQ(reopened.AttachUnderFlow(reopened.GetFileFlow()), 0);
  EXPECT_EQ(reopened.GetCount(), 100);
}

TEST_F(FileFlowTest, CachedFileFlowFollowsItsFilesThroughAPhaseChange) {
  CCachedFileFlow flow("flow", Prefix().c_str(), false, 10, 64);
  flow.SetCommPhaseNo(7306);
  AppendObjects(flow, 0, 5);
  // This blocks the backup, so the phase change fails for the cache and its files alike.
  WriteWholeFile(dir_.Path("20000101"), "in the way");
  flow.SetCommPhaseNo(7307);
  EXPECT_EQ(flow.GetCommPhaseNo(), 7306);
  EXPECT_EQ(flow.GetCount(), 5);
  AppendObjects(flow, 5, 6);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 6));

  ASSERT_EQ(unlink(dir_.Path("20000101").c_str()), 0);
  flow.SetCommPhaseNo(7307);
  EXPECT_EQ(flow.GetCommPhaseNo(), 7307);
  EXPECT_EQ(flow.GetCount(), 0);
  AppendObjects(flow, 0, 1);
  EXPECT_EQ(ReadWholeFile(ContentFile()), ContentOf(0, 1));
}

TEST_F(FileFlowTest, CounterFlowKeepsSixBytes) {
  {
    CCounterFlow counter("count", Prefix().c_str(), false);
    // The counter file is six bytes: the phase in two big-endian bytes and the count in four.
    EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string(6, '\0'));
    counter.SetCommPhaseNo(100);
    EXPECT_EQ(counter.Append(nullptr, 0), 0);
    EXPECT_EQ(counter.Append(nullptr, 0), 1);
    // Phase 100 is 0x64, and two appends make the count 2.
    EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string("\x00\x64\x00\x00\x00\x02", 6));
    // Truncate sets the count to the given value, written here as 01 02 03 04.
    EXPECT_TRUE(counter.Truncate(0x01020304));
    EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string("\x00\x64\x01\x02\x03\x04", 6));
    counter.SetCount(7);
    EXPECT_EQ(*counter.GetCountPtr(), 7);
    EXPECT_FATAL(counter.Get(0, nullptr, 0),
                 "RuntimeError:Can't use this function - CCounterFlow::Get\n in line 82 of file datastruct/CounterFlow");
  }
  {
    CCounterFlow counter("count", Prefix().c_str(), true);
    EXPECT_EQ(counter.GetCommPhaseNo(), 100);
    EXPECT_EQ(counter.GetCount(), 7);
    // The same phase keeps count 7; a new phase resets it to zero and writes the new phase.
    counter.SetCommPhaseNo(100);
    EXPECT_EQ(counter.GetCount(), 7);
    counter.SetCommPhaseNo(101);
    EXPECT_EQ(counter.GetCount(), 0);
    EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string("\x00\x65\x00\x00\x00\x00", 6));
  }
  // Without reuse an existing file restarts.
  { CCounterFlow counter("count", Prefix().c_str(), false); }
  EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string(6, '\0'));

  // A file cut short by a crash is not trusted.
  WriteWholeFile(ContentFile("count"), std::string("\x00\x64\x00", 3));
  CCounterFlow cut("count", Prefix().c_str(), true);
  EXPECT_EQ(cut.GetCount(), 0);
  EXPECT_EQ(cut.GetCommPhaseNo(), 0);
  EXPECT_EQ(ReadWholeFile(ContentFile("count")), std::string(6, '\0'));

  CCounterFlow numbered(0xabc, Prefix().c_str(), false);
  EXPECT_TRUE(FileExists(ContentFile("00000abc")));
}

TEST_F(FileFlowTest, CounterFlowReportsAFailedWrite) {
  CCounterFlow counter("count", Prefix().c_str(), false);
  EXPECT_EQ(counter.Append(nullptr, 0), 0);
  // With the file closed, the append returns -1 and the count stays 1; Truncate and WriteFile also
  // report failure.
  counter.CloseFile();
  EXPECT_EQ(counter.Append(nullptr, 0), -1);
  EXPECT_EQ(counter.GetCount(), 1);
  EXPECT_FALSE(counter.Truncate(0));
  EXPECT_FALSE(counter.WriteFile());
  EXPECT_FATAL(CCounterFlow("c", (Prefix() + "missing/").c_str(), false),
               "RuntimeError:can not open CFlow file in line 119 of file datastruct/CounterFlow");
  std::string longPath = Prefix() + std::string(200, 'p');
  EXPECT_FATAL(CCounterFlow("c", longPath.c_str(), false), "CFlow file name too long");
}

TEST(IndexPackageFlow, SelectsObjectsOfItsUnderFlow) {
  CTempDir dir;
  ASSERT_TRUE(dir.Valid());
  CFileFlow under("under", dir.Prefix().c_str(), false);
  under.SetCommPhaseNo(9);
  for (const char* object : {"a", "b", "c"}) under.Append(const_cast<char*>(object), 1);

  CIndexPackageFlow view;
  // Without an under flow there is nothing to read.
  EXPECT_EQ(view.Get(0, nullptr, 0), -1);
  view.AttachUnderFlow(&under);
  EXPECT_EQ(view.GetCommPhaseNo(), 9);
  // Append takes an id of the under flow and returns the view's own id: view 0 maps to under 2 and
  // view 1 to under 0.
  EXPECT_EQ(view.Append(2), 0);
  EXPECT_EQ(view.Append(0), 1);
  EXPECT_EQ(view.GetCount(), 2);
  EXPECT_EQ(Read(view, 0), "c");
  EXPECT_EQ(Read(view, 1), "a");
  EXPECT_EQ(Read(view, 2), "<-1>");
  EXPECT_EQ(Read(view, -1), "<-1>");
  // Gives the under-flow id stored at a view id, or -1 past the end.
  EXPECT_EQ(view.GetPackageIndex(1), 0);
  EXPECT_EQ(view.GetPackageIndex(2), -1);
  EXPECT_TRUE(view.Truncate(5));
  EXPECT_EQ(view.GetCount(), 2);
  EXPECT_TRUE(view.Truncate(1));
  EXPECT_EQ(view.GetCount(), 1);
  EXPECT_EQ(Read(view, 0), "c");
  view.SetCommPhaseNo(9);
  EXPECT_EQ(view.GetCount(), 1);
  // Phase 9 is already current; phase 10 empties the view.
  view.SetCommPhaseNo(10);
  EXPECT_EQ(view.GetCount(), 0);
  // Returns the flow that was attached, then null once none is.
  EXPECT_EQ(view.DeatchUnderFlow(), &under);
  EXPECT_EQ(view.DeatchUnderFlow(), nullptr);
}

}  // namespace
