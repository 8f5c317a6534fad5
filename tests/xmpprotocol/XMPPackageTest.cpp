/*
 * Tests CXMPPackage parsing and building of frames. A frame is a type byte, an extension-length
 * byte and a big-endian 16-bit content length, followed by the extension (tag byte, data-length
 * byte, data) and then the content. ValidPackage returns the whole frame's length, -1 while more
 * bytes are needed, -2 for content over 4096 bytes and -3 for a malformed extension. MakePackage
 * writes the header and extension into head room reserved by ConstructAllocate.
 */
#include "xmpprotocol/XMPPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/FrontCodec.h"

namespace {

// Validates the bytes as a received frame; on success the content.
int Validate(const std::string& bytes, std::string* content = nullptr) {
  // The package is sized to exactly the given bytes, so validation sees nothing beyond them.
  CXMPPackage package;
  package.ConstructAllocate(static_cast<int>(bytes.size()), 0);
  char* data = package.Allocate(static_cast<int>(bytes.size()));
  if (!bytes.empty()) memcpy(data, bytes.data(), bytes.size());
  int result = package.ValidPackage();
  // Content is copied out only for a valid frame.
  if (result > 0 && content != nullptr) content->assign(package.Address(), package.Length());
  return result;
}

std::string Header(int type, int ext, int content) {
  // For example, Header(2, 0, 4096) gives the bytes 02 00 10 00.
  return std::string(1, static_cast<char>(type)) + static_cast<char>(ext) + front::Be16(static_cast<unsigned>(content));
}

std::string Ext(int tag, int dataLength, int total) {
  std::string e;
  e += static_cast<char>(tag);
  e += static_cast<char>(dataLength);
  // total includes the tag and length bytes, so total - 2 filler bytes follow; dataLength may
  // deliberately disagree with total, which the cases below rely on.
  e.append(static_cast<size_t>(total - 2), 'd');
  return e;
}

TEST(XMPPackageTest, ValidatesFrameHeaders) {
  struct {
    const char* name;
    std::string bytes;
    int result;
  } cases[] = {
      {"three bytes wait", Header(2, 0, 0).substr(0, 3), -1},
      {"empty frame", Header(2, 0, 0), 4},
      {"content 4096", Header(2, 0, 4096) + std::string(4096, 'c'), 4100},
      {"content 4097 before its bytes", Header(2, 0, 4097), -2},
      {"content not there yet", Header(2, 0, 10) + "abc", -1},
      {"extension 1", Header(0, 1, 0) + "x", -3},
      {"extension 2", Header(0, 2, 0) + Ext(5, 0, 2), 6},
      {"extension 127", Header(0, 127, 0) + Ext(9, 125, 127), 131},
      {"extension 128", Header(0, 128, 0) + Ext(9, 126, 128), -3},
      {"extension not there yet", Header(0, 6, 0) + "\x07\x04", -1},
      {"tag claims more than the extension", Header(0, 2, 0) + Ext(7, 4, 2), -3},
      {"tag claims less than the extension", Header(0, 6, 0) + Ext(7, 2, 6), 10},
      {"tag claims nothing of a full extension", Header(2, 127, 3) + Ext(9, 0, 127) + "abc", 134},
      {"tag claims all 255", Header(0, 6, 0) + Ext(7, 255, 6), -3},
  };
  // An extension length of 1 cannot hold both the tag and the length byte, giving -3. 127 is the
  // largest extension accepted and 128 is refused. A tag claiming more data than its extension
  // holds gives -3, while claiming less is allowed (4 + 6 + 0 = 10). Content of 4097 bytes is
  // refused from the header alone.
  for (const auto& c : cases) EXPECT_EQ(Validate(c.bytes), c.result) << c.name;
}

TEST(XMPPackageTest, ValidFrameLeavesTheContentAndTheExtension) {
  std::string frame = front::Frame(2, "content", std::string("\x09\x03xyz", 5)) + "next frame";
  CXMPPackage package;
  package.ConstructAllocate(static_cast<int>(frame.size()), 0);
  memcpy(package.Allocate(static_cast<int>(frame.size())), frame.data(), frame.size());
  // 4 header bytes, plus a 5-byte extension (tag, length and "xyz"), plus 7 content bytes; the
  // trailing "next frame" is not counted.
  EXPECT_EQ(package.ValidPackage(), 4 + 5 + 7);
  EXPECT_EQ(std::string(package.Address(), package.Length()), "content");
  EXPECT_EQ(package.GetActiveID(), 2);
  EXPECT_EQ(package.GetExtHeader().Tag, 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.GetExtHeader().Data), 3), "xyz");
}

// A tag shorter than its extension: the data is the tag's length, and the
// content starts behind the whole extension.
TEST(XMPPackageTest, SkipsTheExtensionBehindTheTagsData) {
  // The nine-byte literal is cut to eight: tag 7, data length 4, four data bytes and two pad
  // bytes, filling an extension length of 8.
  std::string frame = Header(0, 8, 2) + std::string("\x07\x04\x00\x00\x00\x27pad", 9).substr(0, 8) + "ok";
  CXMPPackage package;
  package.ConstructAllocate(static_cast<int>(frame.size()), 0);
  memcpy(package.Allocate(static_cast<int>(frame.size())), frame.data(), frame.size());
  ASSERT_EQ(package.ValidPackage(), 4 + 8 + 2);
  EXPECT_EQ(std::string(package.Address(), package.Length()), "ok");
  EXPECT_EQ(package.GetExtHeader().Tag, 7);
  EXPECT_EQ(package.GetExtHeader().TagLength, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(package.GetExtHeader().Data), 4), std::string("\x00\x00\x00\x27", 4));
}

TEST(XMPPackageTest, BuildsFramesInTheHeadRoom) {
  CXMPPackage package;
  package.ConstructAllocate(16, 133);
  package.SetType(0);
  package.SetExtHeader(5, 0, nullptr);
  // The expected bytes are type 0, extension length 2, content length 0, tag 5 and data length 0.
  ASSERT_EQ(package.MakePackage(), 0);
  EXPECT_EQ(std::string(package.Address(), package.Length()), std::string("\x00\x02\x00\x00\x05\x00", 6));

  package.Clear();
  const unsigned char value[4] = {0, 0, 0, 0x27};
  package.SetExtHeader(7, 4, value);
  ASSERT_EQ(package.MakePackage(), 0);
  EXPECT_EQ(std::string(package.Address(), package.Length()), front::WriteTimeout(39));

  package.AllocateMax();
  memcpy(package.Address(), "0123456789abcdef", 16);
  package.SetType(2);
  package.ClearExtHeader();
  ASSERT_EQ(package.MakePackage(), 0);
  EXPECT_EQ(std::string(package.Address(), package.Length()), front::Frame(2, "0123456789abcdef"));

  // Data that would overflow the one-byte extension length is refused.
  unsigned char big[126] = {};
  // 126 data bytes plus the tag and length bytes make 128, one past the largest extension of 127.
  EXPECT_FALSE(package.SetExtHeader(9, 126, big));

  CXMPPackage tight;
  // A head room of 3 is smaller than the 4-byte header, so MakePackage returns -1.
  tight.ConstructAllocate(4, 3);
  tight.AllocateMax();
  EXPECT_EQ(tight.MakePackage(), -1);
}

}  // namespace
