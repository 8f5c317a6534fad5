// Control frames received by the XMP layer, driven by hand on a reactor
// whose thread is not started.
#include "xmpprotocol/XMPProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "event/SelectReactor.h"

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

}  // namespace
