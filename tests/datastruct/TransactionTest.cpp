/*
 * Tests CTransaction as a log of CResource entries. Commit runs the entries by priority class,
 * oldest first within a class, and frees each one; rollback undoes them newest first. Save points
 * come from the shared CTransactionSavePoint::resourceList pool. They mark places in the log to
 * roll back to, and they let a later entry for the same target merge into an earlier one. The
 * fixture checks that each test returns every save point it took.
 */
#include "datastruct/Transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each resource writes what happens to it into one shared journal.
class CJournalResource : public CResource {
 public:
  // Records every call in the shared journal. free deletes the object itself, so each resource
  // must come from new.
  CJournalResource(std::vector<std::string>* journal, std::string name, int priority = 1,
                   const void* target = nullptr, int mergeAnswer = 0)
      : CResource(target), m_journal(journal), m_name(std::move(name)), m_priority(priority),
        m_mergeAnswer(mergeAnswer) {}
  void commit() override { m_journal->push_back("commit " + m_name); }
  void rollback() override { m_journal->push_back("rollback " + m_name); }
  void free() override {
    m_journal->push_back("free " + m_name);
    delete this;
  }
  // The test chooses the answer. An older resource that answers 1 absorbs the newer one, which is
  // then freed without its own commit.
  int merge(CResource* newer) override {
    m_journal->push_back("merge " + static_cast<CJournalResource*>(newer)->m_name + " into " + m_name);
    return m_mergeAnswer;
  }
  int getPriority() override { return m_priority; }

 private:
  std::vector<std::string>* m_journal;
  std::string m_name;
  int m_priority;
  int m_mergeAnswer;
};

using Journal = std::vector<std::string>;

class TransactionTest : public ::testing::Test {
 protected:
  void Add(const std::string& name, int priority = 1, const void* target = nullptr, int mergeAnswer = 0) {
    t.addResource(new CJournalResource(&journal, name, priority, target, mergeAnswer));
  }
  // usedBefore is read when the fixture is built, so any save point that a test leaves in use
  // fails here.
  void TearDown() override { EXPECT_EQ(CTransactionSavePoint::resourceList.getUsedCount(), usedBefore); }

  int usedBefore = CTransactionSavePoint::resourceList.getUsedCount();
  Journal journal;
  CTransaction t;
};

TEST_F(TransactionTest, CommitRunsPriorityClassesOldestFirst) {
  t.commit();
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(t.getSavePointCount(), 0);

  Add("first", 2);
  Add("second", 0);
  Add("third", 1);
  Add("fourth", 0);
  Add("low", -5);
  Add("high", 7);
  // Class 0 runs first: second, fourth and low, with low's -5 treated as if raised to 0. Then
  // classes 1, 2 and 7 follow, each in insertion order, and every entry is freed right after its
  // commit.
  t.commit();
  EXPECT_EQ(journal, (Journal{"commit second", "free second", "commit fourth", "free fourth", "commit low",
                              "free low", "commit third", "free third", "commit first", "free first",
                              "commit high", "free high"}));
  EXPECT_EQ(t.getResourceCount(), 0);
}

TEST_F(TransactionTest, MergeOnlyAcrossASavePoint) {
  int target = 0;
  Add("old", 1, &target, 1);
  Add("new", 1, &target);
  t.commit();  // no save point: both committed, no merge offered
  EXPECT_EQ(journal, (Journal{"commit old", "free old", "commit new", "free new"}));

  journal.clear();
  int other = 0;
  CTransactionSavePoint::alloc(&t);
  Add("old", 1, &target, 1);
  Add("unrelated", 1, &other, 1);
  Add("new", 1, &target);
  // With a save point in the log, new shares old's target and is offered to old, which takes it.
  // unrelated has another target and is never asked. The save point itself is returned on commit.
  t.commit();
  EXPECT_EQ(journal, (Journal{"merge new into old", "free new", "commit old", "free old", "commit unrelated",
                              "free unrelated"}));
  EXPECT_EQ(t.getSavePointCount(), 0);
}

TEST_F(TransactionTest, RollbackToSavePointKeepsThePointAndWhatCameBefore) {
  Add("a");
  CTransactionSavePoint* point = CTransactionSavePoint::alloc(&t);
  Add("b");
  Add("c");
  // Only entries newer than the point are undone, newest first; a and the point stay, with the
  // point at index 1.
  t.rollbackToSavePoint(point);
  EXPECT_EQ(journal, (Journal{"rollback c", "free c", "rollback b", "free b"}));
  EXPECT_EQ(t.getResourceCount(), 2);
  EXPECT_EQ(t.getResource(1), point);

  journal.clear();
  t.rollbackToSavePoint(point);
  EXPECT_TRUE(journal.empty());

  Add("d");
  // A full rollback also returns the save point to the pool, with no journal line for it.
  t.rollback();
  EXPECT_EQ(journal, (Journal{"rollback d", "free d", "rollback a", "free a"}));
  EXPECT_EQ(t.getResourceCount(), 0);
  EXPECT_EQ(t.getSavePointCount(), 0);
}

TEST_F(TransactionTest, NestedSavePointsAndAPointNotInTheLog) {
  Add("a");
  CTransactionSavePoint* outer = CTransactionSavePoint::alloc(&t);
  Add("b");
  CTransactionSavePoint::alloc(&t);
  Add("c");
  EXPECT_EQ(t.getSavePointCount(), 2);
  t.rollbackToSavePoint(outer);  // passes the inner point, releasing it
  EXPECT_EQ(journal, (Journal{"rollback c", "free c", "rollback b", "free b"}));
  EXPECT_EQ(t.getSavePointCount(), 1);

  journal.clear();
  CTransaction other;
  CTransactionSavePoint* foreign = CTransactionSavePoint::alloc(&other);
  // A point that is not in this log is never met, so the rollback runs all the way to the start.
  t.rollbackToSavePoint(foreign);
  EXPECT_EQ(journal, (Journal{"rollback a", "free a"}));
  EXPECT_EQ(t.getResourceCount(), 0);
  // Returns the foreign point to the pool so that TearDown's count matches.
  other.rollback();
}

TEST_F(TransactionTest, OutOfRangeIndexIsRefused) {
  Add("a");
  EXPECT_NE(t.getResource(0), nullptr);
  EXPECT_EQ(t.getResource(1), nullptr);
  // Indexes outside 0..count-1, negative ones included, give null.
  EXPECT_EQ(t.getResource(-1), nullptr);
  t.rollback();
}

TEST_F(TransactionTest, DestructorRollsBackAndNestedTransactionsCommit) {
  {
    // Leaving the scope without a commit rolls back newest first, passing over the save point.
    CTransaction inner;
    inner.addResource(new CJournalResource(&journal, "x"));
    CTransactionSavePoint::alloc(&inner);
    inner.addResource(new CJournalResource(&journal, "y"));
  }
  EXPECT_EQ(journal, (Journal{"rollback y", "free y", "rollback x", "free x"}));

  journal.clear();
  CTransaction* inner = new CTransaction;
  inner->addResource(new CJournalResource(&journal, "inner"));
  Add("outer", 0);
  // A transaction can itself be an entry. Committing the outer one commits the nested log, here
  // after the class-0 outer entry.
  t.addResource(inner);
  t.commit();
  EXPECT_EQ(journal, (Journal{"commit outer", "free outer", "commit inner", "free inner"}));
}

TEST(TransactionSavePoint, StackReusesObjectsAndOutOfOrderReleaseIsSafe) {
  CMemoryStack<CTransactionSavePoint>& stack = CTransactionSavePoint::resourceList;
  int used = stack.getUsedCount();
  CTransaction a, b;
  CTransactionSavePoint* p1 = CTransactionSavePoint::alloc(&a);
  CTransactionSavePoint* p2 = CTransactionSavePoint::alloc(&b);
  EXPECT_EQ(stack.getUsedCount(), used + 2);
  EXPECT_GE(stack.getCreatedCount(), used + 2);

  // p1 is released while p2, taken after it, is still in use. The next alloc hands p1 back, and p2
  // keeps its owner.
  a.commit();  // releases p1 while p2, taken later, is still in use
  EXPECT_EQ(stack.getUsedCount(), used + 1);
  CTransactionSavePoint* p3 = CTransactionSavePoint::alloc(&a);
  EXPECT_NE(p3, p2);
  EXPECT_EQ(p3, p1);  // reused
  EXPECT_EQ(p2->getOwner(), &b);

  b.rollback();
  a.rollback();
  EXPECT_EQ(stack.getUsedCount(), used);
  EXPECT_EQ(a.getSavePointCount(), 0);
  EXPECT_EQ(b.getSavePointCount(), 0);
}

TEST(TransactionSavePoint, ASecondReleaseLowersTheOwnersCountOnce) {
  int used = CTransactionSavePoint::resourceList.getUsedCount();
  CTransaction t;
  CTransactionSavePoint* early = CTransactionSavePoint::alloc(&t);
  CTransactionSavePoint::alloc(&t);
  EXPECT_EQ(t.getSavePointCount(), 2);
  // A second free of the same point lowers neither the owner's count nor the pool's used count
  // again.
  early->free();
  early->free();
  EXPECT_EQ(t.getSavePointCount(), 1);
  EXPECT_EQ(CTransactionSavePoint::resourceList.getUsedCount(), used + 1);
  t.rollback();  // meets early again on the way: nothing more to lower
  EXPECT_EQ(t.getSavePointCount(), 0);
  EXPECT_EQ(CTransactionSavePoint::resourceList.getUsedCount(), used);
}

}  // namespace
