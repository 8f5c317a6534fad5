/*
 * Tests CFlowReader reading objects from a CCachedFlow by id. The fixture appends "zero", "one"
 * and "two" to the flow, so they sit at ids 0, 1 and 2. A reader attached at an id hands the
 * objects out one by one, into a buffer or a CPackage. The tests check the end of the data,
 * reading on after appends, restarting when the flow's phase changes, and failed reads.
 */
#include "datastruct/FlowReader.h"

#include <gtest/gtest.h>

#include <string>

#include "datastruct/CachedFlow.h"
#include "datastruct/Package.h"

namespace {

class FlowReaderTest : public testing::Test {
 protected:
  FlowReaderTest() : m_flow(false, 0, 100) {
    for (const char* text : {"zero", "one", "two"}) Append(text);
  }
  int Append(const std::string& text) {
    return m_flow.Append(const_cast<char*>(text.data()), static_cast<int>(text.size()));
  }
  std::string Next() {
    char buffer[100];
    int n = m_reader.GetNext(buffer, sizeof buffer);
    // GetNext gives a negative count when there is no object, shown as "<end>" so results compare
    // as strings.
    return n < 0 ? "<end>" : std::string(buffer, n);
  }
  CCachedFlow m_flow;
  CFlowReader m_reader;
};

TEST_F(FlowReaderTest, ReadsInOrderStopsAtTheEndAndRestartsOnANewPhase) {
  EXPECT_EQ(Next(), "<end>");  // no flow yet
  m_reader.AttachFlow(&m_flow, 0);
  EXPECT_EQ(Next(), "zero");
  EXPECT_EQ(Next(), "one");
  EXPECT_EQ(Next(), "two");
  EXPECT_EQ(Next(), "<end>");
  // The id is that of the next object to read, here one past "two".
  EXPECT_EQ(m_reader.GetId(), 3);
  Append("three");
  EXPECT_EQ(Next(), "three");

  // The reader was at id 4, yet it reads the new phase from its first object.
  m_flow.SetCommPhaseNo(2);
  Append("new0");
  Append("new1");
  EXPECT_EQ(Next(), "new0");
  EXPECT_EQ(Next(), "new1");
  EXPECT_EQ(m_reader.DetachFlow(), &m_flow);
  EXPECT_EQ(Next(), "<end>");
}

// AtEnd tells what GetNext would find, also when a new phase holds as many
// objects as the reader had read of the old one.
TEST_F(FlowReaderTest, AtEndAgreesWithGetNext) {
  EXPECT_TRUE(m_reader.AtEnd());  // no flow
  m_reader.AttachFlow(&m_flow, 0);
  EXPECT_FALSE(m_reader.AtEnd());
  for (int i = 0; i < 3; i++) Next();
  EXPECT_TRUE(m_reader.AtEnd());
  EXPECT_EQ(Next(), "<end>");
  Append("three");
  EXPECT_FALSE(m_reader.AtEnd());
  EXPECT_EQ(Next(), "three");
  EXPECT_TRUE(m_reader.AtEnd());

  // The reader has read ids 0 to 3, so four new objects make the count equal the reader's id.
  m_flow.SetCommPhaseNo(5);
  for (const char* text : {"a", "b", "c", "d"}) Append(text);
  ASSERT_EQ(m_flow.GetCount(), m_reader.GetId());
  EXPECT_FALSE(m_reader.AtEnd());
  EXPECT_EQ(Next(), "a");
}

TEST_F(FlowReaderTest, FailedGetLeavesTheReaderAtThatId) {
  m_reader.AttachFlow(&m_flow, 0);
  m_flow.PopFront();  // id 0 is gone and there is no under flow
  EXPECT_EQ(Next(), "<end>");
  EXPECT_EQ(Next(), "<end>");
  // A failed read does not advance the id; SetId moves past the removed object.
  EXPECT_EQ(m_reader.GetId(), 0);
  m_reader.SetId(1);
  EXPECT_EQ(Next(), "one");
}

TEST_F(FlowReaderTest, ReadsIntoAPackageCutToTheObject) {
  CPackage package;
  package.ConstructAllocate(100, 10);
  m_reader.AttachFlow(&m_flow, 1);
  package.AllocateMax();
  ASSERT_TRUE(m_reader.GetNext(&package));
  EXPECT_EQ(std::string(package.Address(), package.Length()), "one");
  package.AllocateMax();
  ASSERT_TRUE(m_reader.GetNext(&package));
  EXPECT_EQ(std::string(package.Address(), package.Length()), "two");
  package.AllocateMax();
  EXPECT_FALSE(m_reader.GetNext(&package));
}

}  // namespace
