/*
 * Tests CEventQueue, which holds posted events in a fixed ring and synchronous ones in a separate
 * list that is served first. PeekEvent takes the next event out, and Empty reports whether any are
 * queued.
 */
#include "event/EventQueue.h"

#include <gtest/gtest.h>

#include <vector>

#include "event/EventHandler.h"

namespace {

// Takes out every queued event in order, keeping their ids and, when asked, their handlers.
std::vector<int> Drain(CEventQueue& queue, std::vector<CEventHandler*>* handlers = nullptr) {
  std::vector<int> ids;
  CEvent event;
  while (queue.PeekEvent(event)) {
    ids.push_back(event.nEventID);
    if (handlers != nullptr) handlers->push_back(event.pEventHandler);
  }
  return ids;
}

TEST(EventQueueTest, SynchronousEventsComeFirstAndClearingReachesBothKinds) {
  CEventHandler a(nullptr), b(nullptr);
  CEventQueue queue(4);
  // Move the ring's indices near its end so the posted events wrap.
  for (int i = 0; i < 3; i++) ASSERT_TRUE(queue.AddPostEvent(&a, 0, 0, nullptr));
  Drain(queue);

  ASSERT_TRUE(queue.AddPostEvent(&a, 1, 0, nullptr));
  ASSERT_TRUE(queue.AddPostEvent(&b, 2, 0, nullptr));
  ASSERT_TRUE(queue.AddPostEvent(&a, 3, 0, nullptr));
  EXPECT_FALSE(queue.AddPostEvent(&b, 4, 0, nullptr));  // 4 slots hold 3
  CSyncEvent s1, s2;
  s1.event = CEvent{&a, 10, 0, nullptr, nullptr};
  s2.event = CEvent{&b, 11, 0, nullptr, nullptr};
  queue.AddSyncEvent(&s1);
  queue.AddSyncEvent(&s2);
  // ClearEvent keeps a's events of both kinds but sets their handler to null, so they still come
  // out in place.
  queue.ClearEvent(&a);

  std::vector<CEventHandler*> handlers;
  // Both synchronous events come before the three posted ones, which keep their order across the
  // ring's wrap.
  EXPECT_EQ(Drain(queue, &handlers), (std::vector<int>{10, 11, 1, 2, 3}));
  EXPECT_EQ(handlers, (std::vector<CEventHandler*>{nullptr, &b, nullptr, &b, nullptr}));
  EXPECT_TRUE(queue.Empty());
}

// Empty and PeekEvent answer from a count of what is queued, kept apart
// from the ring and the list: each kind, each refusal and RemoveAll.
TEST(EventQueueTest, EmptyFollowsEveryKindOfEventInAndOut) {
  CEventHandler a(nullptr);
  CEventQueue queue(2);
  CEvent event;
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.PeekEvent(event));
  ASSERT_TRUE(queue.AddPostEvent(&a, 1, 0, nullptr));
  EXPECT_FALSE(queue.AddPostEvent(&a, 2, 0, nullptr));  // full: not counted
  CSyncEvent sync;
  sync.event = CEvent{&a, 3, 0, nullptr, nullptr};
  queue.AddSyncEvent(&sync);
  ASSERT_TRUE(queue.PeekEvent(event));
  EXPECT_EQ(event.nEventID, 3);
  EXPECT_FALSE(queue.Empty());
  ASSERT_TRUE(queue.PeekEvent(event));
  EXPECT_EQ(event.nEventID, 1);
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.PeekEvent(event));

  // The served CSyncEvent can be queued again, and RemoveAll drops it along with the posted event.
  queue.AddSyncEvent(&sync);
  ASSERT_TRUE(queue.AddPostEvent(&a, 4, 0, nullptr));
  queue.RemoveAll();
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.PeekEvent(event));
  // After RemoveAll the queue takes and counts new events as before.
  ASSERT_TRUE(queue.AddPostEvent(&a, 5, 0, nullptr));
  EXPECT_FALSE(queue.Empty());
  EXPECT_EQ(Drain(queue), (std::vector<int>{5}));
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
