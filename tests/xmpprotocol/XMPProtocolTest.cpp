// Control frames received by the XMP layer, driven by hand on a reactor
// whose thread is not started.
#include "xmpprotocol/XMPProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compressprotocol/CompressProtocol.h"
#include "event/SelectReactor.h"
#include "qbncprotocol/QBNCProtocol.h"
#include "support/FrontCodec.h"
#include "utility/Logger.h"

namespace {

// A type-0 frame with no content whose extension is tag 7 with these data
// bytes.
std::string WriteTimeoutFrame(const std::string& data) {
  std::string frame;
  frame += '\0';
  frame += static_cast<char>(data.size() + 2);
  frame += std::string(2, '\0');
  frame += '\x07';
  frame += static_cast<char>(data.size());
  return frame + data;
}

// Validates the bytes as a received frame and hands it to the layer.
int Receive(CXMPProtocol& xmp, const std::string& bytes) {
  CXMPPackage package;
  package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
  memcpy(package.Allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
  EXPECT_EQ(package.ValidPackage(), static_cast<int>(bytes.size()));
  return xmp.Pop(&package);
}

// Only four data bytes are a write time-out; other lengths are ignored,
// whatever the bytes they carry.
TEST(XMPProtocolTest, OnlyATag7WithFourDataBytesSetsTheWriteInterval) {
  CSelectReactor reactor;
  CXMPProtocol xmp(&reactor);
  ASSERT_EQ(xmp.GetWriteInterval(), 15u);
  const std::string ignored[] = {
      std::string(),
      std::string("\x00\x0a", 2),
      std::string("\x00\x00\x0a", 3),
      std::string("\x00\x00\x00\x0a\x00", 5),
      std::string("\x00\x00\x00\x0a\x00\x00\x00\x0a", 8),
  };
  for (const std::string& data : ignored) {
    SCOPED_TRACE(data.size());
    EXPECT_EQ(Receive(xmp, WriteTimeoutFrame(data)), 0);
    EXPECT_EQ(xmp.GetWriteInterval(), 15u);
  }
  EXPECT_EQ(Receive(xmp, WriteTimeoutFrame(std::string("\x00\x00\x00\x0a", 4))), 0);
  EXPECT_EQ(xmp.GetWriteInterval(), 10u);
  EXPECT_EQ(xmp.GetReadTimeout(), 30u);
}

// A layer of the test's own: what it got, as the XMP package it was given.
class CFrameRecorder : public CProtocol {
 public:
  CFrameRecorder() : CProtocol(nullptr, 0, nullptr, nullptr) {}
  int HandlePackage(CPackage* package, CProtocol*) override {
    CXMPPackage* frame = static_cast<CXMPPackage*>(package);
    types.push_back(frame->GetHeader().Type);
    tags.push_back(frame->GetExtHeader().Tag);
    contents.emplace_back(package->Address(), package->Length());
    return 0;
  }
  std::vector<int> types;
  std::vector<int> tags;
  std::vector<std::string> contents;
};

class CPackageRecorder : public CProtocolCallback {
 public:
  int HandlePackage(CPackage* package, CProtocol*) override {
    CQBNCPackage* received = static_cast<CQBNCPackage*>(package);
    tids.push_back(received->m_QBNCHeader.TransactionId);
    bodies.emplace_back(package->Address(), package->Length());
    return 0;
  }
  std::vector<unsigned int> tids;
  std::vector<std::string> bodies;
};

unsigned int TestClock(void* context) { return *static_cast<unsigned int*>(context); }

// One delivery, as the channel layer hands its bytes up.
int Deliver(CXMPProtocol& xmp, const std::string& bytes) {
  CPackage package;
  package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
  memcpy(package.Allocate(static_cast<int>(bytes.size())), bytes.data(), bytes.size());
  int result = xmp.HandlePackage(&package, nullptr);
  EXPECT_EQ(package.Length(), 0);
  return result;
}

// Data frames reach the compression and package layers above, and a layer
// of another type gets its frame as an XMP package, header and extension
// read; each kind of frame counts as a sign of life when it arrives.
TEST(XMPProtocolTest, EachFrameReachesItsLayerAndCountsAsASignOfLife) {
  CSelectReactor reactor;
  CXMPProtocol xmp(&reactor);
  unsigned int now = 100;
  xmp.SetClock(TestClock, &now);
  CCompressProtocol compress(&reactor);
  compress.AttachLower(&xmp, 2);
  CQBNCProtocol qbnc(&reactor);
  qbnc.AttachLower(&compress, 1);
  CPackageRecorder packages;
  qbnc.RegisterUpperHandler(&packages);
  CFrameRecorder other;
  other.AttachLower(&xmp, 3);

  front::TPackage first;
  first.tid = 0xF101;
  first.body = front::Field(0x0012, "first");
  front::TPackage second = first;
  second.tid = 0x4001;
  second.body = front::Field(0x0012, "second");
  const bool logged = UseNetCompressLog;
  UseNetCompressLog = false;
  now = 150;
  EXPECT_EQ(Deliver(xmp, front::DataFrame(first)), 0);
  EXPECT_EQ(xmp.GetLastRead(), 150u);
  now = 160;
  EXPECT_EQ(Deliver(xmp, front::Frame(3, "abc", std::string("\x05\x01z", 3))), 0);
  EXPECT_EQ(xmp.GetLastRead(), 160u);
  now = 170;
  EXPECT_EQ(Deliver(xmp, front::Frame(2, std::string("\x01\x00", 2) + front::QbncBytes(second),
                                      std::string("\x05\x00", 2)) +
                             front::Frame(3, "de") + front::Heartbeat()),
            0);
  UseNetCompressLog = logged;
  EXPECT_EQ(xmp.GetLastRead(), 170u);

  EXPECT_EQ(packages.tids, (std::vector<unsigned int>{0xF101, 0x4001}));
  EXPECT_EQ(packages.bodies, (std::vector<std::string>{first.body, second.body}));
  EXPECT_EQ(other.types, (std::vector<int>{3, 3}));
  EXPECT_EQ(other.tags, (std::vector<int>{5, 0}));
  EXPECT_EQ(other.contents, (std::vector<std::string>{"abc", "de"}));
}

// What the compression layer gives a layer above it that takes packages,
// and its default handler: the package, its header read.
class CCompressRecorder : public CProtocol {
 public:
  CCompressRecorder() : CProtocol(nullptr, 0, nullptr, nullptr) {}
  int HandlePackage(CPackage* package, CProtocol*) override {
    CCompressPackage* received = static_cast<CCompressPackage*>(package);
    seen.push_back(std::to_string(received->GetActiveID()) + "/" + std::to_string(received->GetCompressMethod()) +
                   ":" + std::string(package->Address(), package->Length()));
    return 0;
  }
  std::vector<std::string> seen;
};

TEST(XMPProtocolTest, APlainPackageReachesALayerThatTakesPackagesWithItsHeaderRead) {
  CSelectReactor reactor;
  CXMPProtocol xmp(&reactor);
  CCompressProtocol compress(&reactor);
  compress.AttachLower(&xmp, 2);
  CCompressRecorder upper;
  upper.AttachLower(&compress, 1);
  CCompressRecorder fallback;
  compress.RegisterUpperHandler(&fallback);
  const bool logged = UseNetCompressLog;
  UseNetCompressLog = false;
  EXPECT_EQ(Deliver(xmp, front::Frame(2, std::string("\x01\x00", 2) + "body") +
                             front::Frame(2, std::string("\x09\x00", 2) + "else")),
            0);
  UseNetCompressLog = logged;
  EXPECT_EQ(upper.seen, (std::vector<std::string>{"1/0:body"}));
  EXPECT_EQ(fallback.seen, (std::vector<std::string>{"9/0:else"}));
}

}  // namespace
