/*
 * Checks CPackage, a window of Address() and Length() over a reference-counted CPackageBuffer;
 * ConstructAllocate(body, reserve) puts reserve bytes of head room ahead of the body. Push grows
 * the window toward the buffer start, Pop takes bytes off its front, and Truncate and Allocate set
 * its length. A buffer can be shared, wrap outside bytes or be copied.
 */
#include "datastruct/Package.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Package, HeadRoomAndBodyRoomAfterConstruction) {
  CPackage p;
  EXPECT_EQ(p.AllocateMax(), nullptr);  // no buffer yet
  p.ConstructAllocate(4000, 1000);
  ASSERT_NE(p.AllocateMax(), nullptr);
  EXPECT_EQ(p.Length(), 4000);
  p.Truncate(0);
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(p.HeadRoom(), 1000);
  EXPECT_EQ(p.GetReserve(), 1000);
}

TEST(Package, PushStopsAtTheBufferStart) {
  CPackage p;
  p.ConstructAllocate(100, 10);
  p.AllocateMax();
  p.Truncate(0);
  char* head = p.Address();
  // Zero and negative sizes are refused, and so is 11 against 10 bytes of head room; a refusal
  // leaves the address where it was.
  EXPECT_EQ(p.Push(0), nullptr);
  EXPECT_EQ(p.Push(-1), nullptr);
  EXPECT_EQ(p.Push(11), nullptr);
  EXPECT_EQ(p.Address(), head);
  // Push returns the new start: 4 and then 6 more use up all 10 reserved bytes, and the length
  // grows by the same 10.
  EXPECT_EQ(p.Push(4), head - 4);
  EXPECT_EQ(p.Push(6), head - 10);
  EXPECT_EQ(p.HeadRoom(), 0);
  EXPECT_EQ(p.Push(1), nullptr);
  EXPECT_EQ(p.Length(), 10);
}

TEST(Package, PopStopsAtTheTail) {
  CPackage p;
  p.ConstructAllocate(8, 0);
  p.AllocateMax();
  char* head = p.Address();
  // Pop refuses more than the 8 bytes held and negative sizes; otherwise it returns the start
  // before the move, so 3 then 5 return head and head + 3.
  EXPECT_EQ(p.Pop(9), nullptr);
  EXPECT_EQ(p.Pop(-1), nullptr);
  EXPECT_EQ(p.Pop(3), head);
  EXPECT_EQ(p.Pop(5), head + 3);
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(p.Pop(1), nullptr);
  // With nothing left, Pop(1) fails but Pop(0) still succeeds.
  EXPECT_NE(p.Pop(0), nullptr);
}

TEST(Package, TruncateNeverLengthensAndAllocateStaysInTheBuffer) {
  CPackage p;
  p.ConstructAllocate(10, 2);
  ASSERT_NE(p.Allocate(5), nullptr);
  EXPECT_EQ(p.Length(), 5);
  p.Truncate(5);
  p.Truncate(50);
  EXPECT_EQ(p.Length(), 5);
  p.Truncate(2);
  EXPECT_EQ(p.Length(), 2);
  // Allocate takes up to 12 here, the 10 body bytes plus the 2 reserved; a refused 13 leaves the
  // length at 2.
  EXPECT_EQ(p.Allocate(13), nullptr);
  EXPECT_EQ(p.Length(), 2);
  EXPECT_NE(p.Allocate(12), nullptr);
  p.Clear();
  EXPECT_EQ(p.Length(), 0);
  EXPECT_EQ(p.HeadRoom(), 12);
}

TEST(Package, SharedBufferLivesUntilItsLastHolder) {
  CPackage* first = new CPackage;
  first->ConstructAllocate(16, 4);
  first->AllocateMax();
  memcpy(first->Address(), "shared-bytes-16!", 16);
  CPackageBuffer* buffer = first->GetPackageBuffer();

  CPackage second;
  second.BufAddRef(first);
  EXPECT_EQ(buffer->GetRefCount(), 2);
  EXPECT_EQ(second.Address(), first->Address());
  // Deleting first drops only its own reference, and the bytes stay readable through second.
  delete first;
  EXPECT_EQ(buffer->GetRefCount(), 1);
  EXPECT_EQ(memcmp(second.Address(), "shared-bytes-16!", 16), 0);  // still alive (ASan checks)

  // A fresh buffer for one holder leaves the other's buffer intact.
  CPackage third;
  third.BufAddRef(&second);
  // A new ConstructAllocate on second drops its reference to the old buffer, which leaves third as
  // the only holder.
  second.ConstructAllocate(8, 0);
  EXPECT_EQ(third.GetPackageBuffer(), buffer);
  EXPECT_EQ(buffer->GetRefCount(), 1);
  EXPECT_EQ(memcmp(third.Address(), "shared-bytes-16!", 16), 0);
  EXPECT_EQ(third.BufRelease(), buffer);
  EXPECT_EQ(third.Address(), nullptr);
  EXPECT_EQ(third.GetPackageBuffer(), nullptr);
}

TEST(Package, AttachedAndOutsideBytes) {
  char outside[6] = "hello";
  CPackageBuffer* wrapped = new CPackageBuffer(outside, 5);  // not owned
  {
    CPackage p;
    p.AttachBuffer(wrapped);
    // The wrapping buffer starts with its creator's reference, and AttachBuffer adds the
    // package's.
    EXPECT_EQ(wrapped->GetRefCount(), 2);
    EXPECT_EQ(p.Address(), outside);
    EXPECT_EQ(p.Length(), 5);

    char other[3] = {'a', 'b', 'c'};
    p.SetData(other, 3);  // window elsewhere, buffer reference unchanged
    EXPECT_EQ(p.GetPackageBuffer(), wrapped);
    EXPECT_EQ(wrapped->GetRefCount(), 2);
    EXPECT_EQ(p.Length(), 3);
  }
  // Destroying the package gives back its reference and leaves the outside bytes as they were; the
  // last Release drops the creator's.
  EXPECT_EQ(wrapped->GetRefCount(), 1);
  EXPECT_STREQ(outside, "hello");
  wrapped->Release();
}

TEST(Package, DuplicatesCopyTheDataOnly) {
  CPackage source;
  source.ConstructAllocate(10, 4);
  source.AllocateMax();
  memcpy(source.Address(), "0123456789", 10);
  // Taking 2 bytes off the front leaves "23456789", 8 bytes.
  source.Pop(2);

  CPackage exact;
  // DupPackageBuffer makes a fresh buffer just the size of the data, with no head room.
  exact.DupPackageBuffer(&source);
  EXPECT_EQ(exact.Length(), 8);
  EXPECT_EQ(exact.HeadRoom(), 0);
  EXPECT_EQ(memcmp(exact.Address(), "23456789", 8), 0);
  EXPECT_NE(exact.GetPackageBuffer(), source.GetPackageBuffer());

  CPackage roomy;
  roomy.ConstructAllocate(20, 3);
  roomy.DupPackage(&source);
  EXPECT_EQ(roomy.Length(), 8);
  EXPECT_EQ(roomy.HeadRoom(), 3);
  EXPECT_EQ(memcmp(roomy.Address(), "23456789", 8), 0);

  // Too small a body area: the copy is cut to it, never written past it.
  CPackage tight;
  tight.ConstructAllocate(5, 1);
  tight.DupPackage(&source);
  EXPECT_EQ(tight.Length(), 5);
  EXPECT_EQ(memcmp(tight.Address(), "23456", 5), 0);
  CPackage none;
  none.DupPackage(&source);
  EXPECT_EQ(none.Length(), 0);
}

TEST(Package, OwnReferenceCountDeletesOnLastRelease) {
  static int destroyed = 0;
  struct CCounted : CPackage {
    ~CCounted() override { destroyed++; }
  };
  CCounted* p = new CCounted;
  // The package starts with one reference, so after AddRef it takes two Releases to reach zero and
  // delete it through the virtual destructor.
  p->AddRef();
  p->Release();
  EXPECT_EQ(destroyed, 0);
  p->Release();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
