#include "channelprotocol/Protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A frame of the test layer: active id, body length, body. An id of 0xFF
// marks a broken header.
class CFramePackage : public CPackage {
 public:
  int GetActiveID() override { return m_nId; }
  int ValidPackage() override {
    if (Length() < 2) return -1;
    unsigned char* p = reinterpret_cast<unsigned char*>(Address());
    if (p[0] == 0xFF) return -2;
    int total = 2 + p[1];
    if (Length() < total) return -1;
    m_nId = p[0];
    Pop(2);
    Truncate(p[1]);
    return total;
  }
  int MakePackage() override {
    int body = Length();
    char* header = Push(2);
    if (header == nullptr) return -1;
    header[0] = static_cast<char>(m_nId);
    header[1] = static_cast<char>(body);
    return 0;
  }
  void SetActiveId(int id) { m_nId = id; }

 private:
  int m_nId = 0;
};

class CFrameLayer : public CProtocol {
 public:
  CFrameLayer() : CProtocol(nullptr, 2, new CFramePackage, new CFramePackage) {}
  // The frame carries the id of the layer the payload came from.
  int Push(CPackage* package, CProtocol* upper) override {
    static_cast<CFramePackage*>(m_pSendPackage)->SetActiveId(upper == nullptr ? 0 : upper->GetActiveID());
    return CProtocol::Push(package, upper);
  }
  int OnRecvErrorPackage(CPackage* package) override {
    errorPackages.push_back(package);
    return 0;
  }
  std::vector<CPackage*> errorPackages;
};

// The top of the stack: records what reaches it and answers as scripted.
class CRecordingLayer : public CProtocol {
 public:
  explicit CRecordingLayer(int headerReserve = 0) : CProtocol(nullptr, headerReserve, nullptr, nullptr) {}
  int HandlePackage(CPackage* package, CProtocol*) override {
    received.emplace_back(package->Address(), package->Length());
    if (refusals > 0) {
      refusals--;
      return -1;
    }
    return 0;
  }
  std::vector<std::string> received;
  int refusals = 0;
};

// The bottom of the stack: keeps the bytes pushed into it.
class CSinkLayer : public CProtocol {
 public:
  CSinkLayer() : CProtocol(nullptr, 0, nullptr, nullptr) {}
  int Push(CPackage* package, CProtocol*) override {
    pushed.emplace_back(package->Address(), package->Length());
    return result;
  }
  std::vector<std::string> pushed;
  int result = 0;
};

class CDefaultCallback : public CProtocolCallback {
 public:
  int HandlePackage(CPackage* package, CProtocol*) override {
    received.emplace_back(package->Address(), package->Length());
    return 0;
  }
  std::vector<std::string> received;
};

std::string Frame(int id, const std::string& body) {
  return std::string(1, static_cast<char>(id)) + std::string(1, static_cast<char>(body.size())) + body;
}

// A frame layer over a sink with two recording layers above it, and the
// bytes "received from below" in a package of their own.
class ProtocolStackTest : public testing::Test {
 protected:
  ProtocolStackTest() {
    m_frames.AttachLower(&m_sink, 0);
    m_first.AttachLower(&m_frames, 1);
    m_second.AttachLower(&m_frames, 2);
  }
  // Appends bytes behind those not yet consumed and delivers them.
  int Deliver(const std::string& bytes) {
    m_pending.append(bytes);
    std::string window(m_delivery.Address() == nullptr ? "" : std::string(m_delivery.Address(), m_delivery.Length()));
    window += bytes;
    m_delivery.ConstructAllocate(static_cast<int>(window.size()), 0);
    memcpy(m_delivery.Allocate(static_cast<int>(window.size())), window.data(), window.size());
    return m_frames.HandlePackage(&m_delivery, &m_sink);
  }
  std::string Unconsumed() { return std::string(m_delivery.Address(), m_delivery.Length()); }

  CSinkLayer m_sink;
  CFrameLayer m_frames;
  CRecordingLayer m_first;
  CRecordingLayer m_second;
  CPackage m_delivery;
  std::string m_pending;
};

TEST_F(ProtocolStackTest, RoutesEveryCompleteFrameByActiveId) {
  EXPECT_EQ(Deliver(Frame(2, "bb") + Frame(1, "a") + Frame(7, "none") + Frame(1, "")), 0);
  EXPECT_EQ(m_first.received, (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(m_second.received, (std::vector<std::string>{"bb"}));
  EXPECT_EQ(Unconsumed(), "");

  // With a default callback, frames nobody claims go there.
  CDefaultCallback fallback;
  m_frames.RegisterUpperHandler(&fallback);
  EXPECT_EQ(Deliver(Frame(7, "x")), 0);
  EXPECT_EQ(fallback.received, (std::vector<std::string>{"x"}));
}

TEST_F(ProtocolStackTest, KeepsIncompleteAndRefusedFramesForTheNextDelivery) {
  std::string frame = Frame(1, "hello");
  EXPECT_EQ(Deliver(frame.substr(0, 1)), 0);
  EXPECT_EQ(Deliver(frame.substr(1, 3)), 0);
  EXPECT_TRUE(m_first.received.empty());
  EXPECT_EQ(Unconsumed(), frame.substr(0, 4));

  // The upper layer refuses once: nothing is consumed and the frame behind
  // it waits too.
  m_first.refusals = 1;
  EXPECT_EQ(Deliver(frame.substr(4) + Frame(2, "next")), -1);
  EXPECT_EQ(m_first.received, (std::vector<std::string>{"hello"}));
  EXPECT_TRUE(m_second.received.empty());
  EXPECT_EQ(Unconsumed(), frame + Frame(2, "next"));

  EXPECT_EQ(Deliver(""), 0);
  EXPECT_EQ(m_first.received, (std::vector<std::string>{"hello", "hello"}));
  EXPECT_EQ(m_second.received, (std::vector<std::string>{"next"}));
  EXPECT_EQ(Unconsumed(), "");
}

TEST_F(ProtocolStackTest, StopsAtAnInvalidHeader) {
  EXPECT_EQ(Deliver(Frame(1, "a") + "\xFF\x01z" + Frame(1, "b")), -2);
  EXPECT_EQ(m_first.received, (std::vector<std::string>{"a"}));
  ASSERT_EQ(m_frames.errorPackages.size(), 1u);
  EXPECT_EQ(m_frames.errorPackages[0], &m_delivery);
  EXPECT_EQ(Unconsumed().substr(0, 1), "\xFF");
}

TEST_F(ProtocolStackTest, SendsThroughEveryLayerWithTheirHeadersInFront) {
  EXPECT_EQ(m_frames.GetHdrReserve(), 2);
  CRecordingLayer top(3);
  top.AttachLower(&m_first, 5);
  EXPECT_EQ(top.GetHdrReserve(), 5);

  CPackage package;
  package.ConstructAllocate(16, m_first.GetHdrReserve());
  memcpy(package.Allocate(3), "abc", 3);
  EXPECT_EQ(m_first.Send(&package, nullptr), 0);
  ASSERT_EQ(m_sink.pushed.size(), 1u);
  EXPECT_EQ(m_sink.pushed[0], Frame(1, "abc"));
  // The payload was not copied: the header went into the same buffer.
  EXPECT_EQ(std::string(package.Address() - 2, 5), Frame(1, "abc"));

  // A failing lower layer does not change the result.
  m_sink.result = -1;
  EXPECT_EQ(m_second.Send(&package, nullptr), 0);
  EXPECT_EQ(m_sink.pushed.back(), Frame(2, "abc"));

  // No head room for the header: nothing reaches the layers below.
  CFramePackage tight;
  tight.ConstructAllocate(3, 0);
  memcpy(tight.Allocate(3), "xyz", 3);
  EXPECT_LT(m_frames.Send(&tight, nullptr), 0);
  EXPECT_EQ(m_sink.pushed.size(), 2u);
}

TEST(ProtocolTest, DetachingALayerKeepsTheOtherOfTheSameIdReachable) {
  CFrameLayer frames;
  CRecordingLayer earlier;
  earlier.AttachLower(&frames, 1);
  {
    CRecordingLayer later;
    later.AttachLower(&frames, 1);
    EXPECT_EQ(frames.GetUpperCount(), 2);
    // Destruction detaches the layer from below.
  }
  ASSERT_EQ(frames.GetUpperCount(), 1);
  EXPECT_EQ(frames.GetUpper(0), &earlier);

  CPackage delivery;
  std::string frame = Frame(1, "q");
  delivery.ConstructAllocate(static_cast<int>(frame.size()), 0);
  memcpy(delivery.Allocate(static_cast<int>(frame.size())), frame.data(), frame.size());
  EXPECT_EQ(frames.HandlePackage(&delivery, nullptr), 0);
  EXPECT_EQ(earlier.received, (std::vector<std::string>{"q"}));

  earlier.DetachLower(&frames);
  EXPECT_EQ(frames.GetUpperCount(), 0);
  EXPECT_EQ(earlier.GetLowerCount(), 0);
}

}  // namespace
