/*
 * Implements the fixture: RecordField encodes a record through its descriptor into one field,
 * CRecordingSpi keeps callback texts under one mutex and wakes every waiter on each new one, and
 * CApiFixture owns a temporary flow directory and one API object at a time. Create releases any
 * earlier object, makes a new one through the factory wrapped by ReconnectAtOnce, and registers
 * the callback object and the front; Start then calls Init and waits for both the callback and the
 * front's accept. The destructor releases the object before it removes the directory.
 */
#include "support/ApiFixture.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/ReconnectAtOnce.h"

namespace front {
std::string RecordField(const CFieldDescribe& describe, const void* record) {
  // The buffer is exactly StreamSize bytes, which StructToStream fills; the const_cast is there
  // only because StructToStream takes a non-const pointer.
  std::string stream(static_cast<size_t>(describe.StreamSize), '\0');
  describe.StructToStream(static_cast<char*>(const_cast<void*>(record)), &stream[0]);
  return Field(describe.FieldID, stream);
}
}  // namespace front

void CRecordingSpi::Record(const std::string& event) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_events.push_back(event);
  // Every recorded event wakes all WaitUntil loops so that they recheck their predicates at once.
  m_changed.notify_all();
}

std::vector<std::string> CRecordingSpi::Events() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_events;
}

size_t CRecordingSpi::Count(const std::string& event) {
  std::lock_guard<std::mutex> guard(m_lock);
  size_t count = 0;
  for (const auto& e : m_events) count += e == event ? 1 : 0;
  return count;
}

void CRecordingSpi::Clear() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_events.clear();
}

bool CRecordingSpi::WaitFor(const std::string& event, size_t count, int timeout) {
  return WaitUntil([&] { return Count(event) >= count; }, timeout);
}

// The predicate runs without m_lock held, both here and after the unlock below, because Count
// takes the same non-recursive mutex. Each wait lasts at most 20 ms, so a predicate that also
// depends on something outside the events, such as the front's accept count, is rechecked even
// when no event arrives. False comes only once the deadline has passed and a last check still
// fails.
bool CRecordingSpi::WaitUntil(const std::function<bool()>& done, int timeout) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  for (;;) {
    if (done()) return true;
    std::unique_lock<std::mutex> guard(m_lock);
    if (m_changed.wait_until(guard, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(20))) ==
            std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= until) {
      guard.unlock();
      return done();
    }
  }
}

CApiFixture::CApiFixture() {
  // mkdtemp replaces the six X characters in place; if it fails, the fixture falls back to /tmp
  // itself, which the destructor then never removes.
  char pattern[] = "/tmp/qbnc-api-XXXXXX";
  const char* made = mkdtemp(pattern);
  m_strDirectory = made != nullptr ? made : "/tmp";
}

CApiFixture::~CApiFixture() {
  // Releasing first means the API object can no longer touch files in the directory by the time it
  // is removed.
  Release();
  std::string command = "rm -rf '" + m_strDirectory + "'";
  if (m_strDirectory != "/tmp" && system(command.c_str()) != 0) {
    // Left behind: nothing else to do in a destructor.
  }
}

std::string CApiFixture::ReadFile(const std::string& name) const {
  std::ifstream in(FilePath(name), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ZVKGlobal::CQuarnQbncUserApi* CApiFixture::Create(ZVKGlobal::CQuarnQbncUserSpi* callback, bool useUdp,
                                                  bool useMulticast) {
  Release();
  // The tests here drop sessions and expect the next one at once; pacing
  // has tests of its own.
  api = ReconnectAtOnce(ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(FlowPath().c_str(), useUdp, useMulticast));
  api->RegisterSpi(callback != nullptr ? callback : &spi);
  // RegisterFront takes a non-const char pointer, so it gets a local copy; a set location
  // overrides the front's own.
  std::string registered = location.empty() ? front.Location() : location;
  api->RegisterFront(&registered[0]);
  return api;
}

bool CApiFixture::Start(int timeout) {
  // The counts are taken before Init, so waiting for one more of each works on a fixture that has
  // already connected or reconnected.
  size_t before = spi.Count("OnFrontConnected");
  int accepted = front.Accepted();
  api->Init();
  // The session exists once the connect completes, which can be before the
  // front has accepted the connection it is to send on.
  return spi.WaitFor("OnFrontConnected", before + 1, timeout) && front.WaitForAccepted(accepted + 1, timeout);
}

bool CApiFixture::WaitForReconnect(size_t count, int timeout) {
  // Both counts are totals since the front started, not counts since the loss: the second
  // reconnect after a first connect waits for 3.
  return spi.WaitFor("OnFrontConnected", count, timeout) && front.WaitForAccepted(static_cast<int>(count), timeout);
}

bool CApiFixture::Connect(int timeout) {
  Create();
  return Start(timeout);
}

void CApiFixture::Release() {
  if (api == nullptr) return;
  api->Release();
  api = nullptr;
}
