// The public record header is generated from the record data and checked in;
// this test regenerates it and fails when the checked-in file is stale. Run
// with QBNC_WRITE_PUBLIC_HEADERS=1 to rewrite the file instead.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class CHeaderWriter {
 public:
  void Record(bool twin, const char* name, unsigned fieldId) {
    m_bTwin = twin;
    if (!twin) return;
    char line[160];
    snprintf(line, sizeof(line), "\n// field id 0x%04x\nstruct CQuarnQbnc%sField {\n", fieldId, name);
    m_Text += line;
  }
  void Member(const char* type, const char* name, int width) {
    if (!m_bTwin) return;
    m_Text += std::string("  ") + type + " " + name;
    if (width > 0) m_Text += "[" + std::to_string(width) + "]";
    m_Text += ";\n";
  }
  void End() {
    if (m_bTwin) m_Text += "};\n";
    m_bTwin = false;
  }
  std::string m_Text;

 private:
  bool m_bTwin = false;
};

std::string GenerateHeader() {
  CHeaderWriter out;
  out.m_Text =
      "// Public records of the QBNC API: the records that the application passes to\n"
      "// the API and receives from it, each with exactly the layout of the library's\n"
      "// own record of the same name. Members are fixed-length character arrays\n"
      "// (a text that fills its array has no terminating zero) and numbers; a long\n"
      "// long price member holds a scaled integer price.\n"
      "//\n"
      "// Generated from src/qbndata/QbnFields.def; do not edit by hand. After a\n"
      "// change of the data, rewrite it with\n"
      "//   QBNC_WRITE_PUBLIC_HEADERS=1 build/tests/qbnc_tests --gtest_filter='PublicHeader.*'\n"
      "#ifndef QUARN_QBNC_USER_API_STRUCT_H\n"
      "#define QUARN_QBNC_USER_API_STRUCT_H\n"
      "\n"
      "namespace ZVKGlobal {\n";
#define QBN_RECORD(name, fid, comment, twin, copy) out.Record(twin, #name, fid);
#define QBN_CHAR(m) out.Member("char", #m, 0);
#define QBN_TEXT(m, n) out.Member("char", #m, n);
#define QBN_SHORT(m) out.Member("short", #m, 0);
#define QBN_INT(m) out.Member("int", #m, 0);
#define QBN_INT64(m) out.Member("long long", #m, 0);
#define QBN_FLOAT(m) out.Member("float", #m, 0);
#define QBN_DOUBLE(m) out.Member("double", #m, 0);
#define QBN_SEQNO(m) out.Member("long long", #m, 0);
#define QBN_END(name) out.End();
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
  out.m_Text += "\n}  // namespace ZVKGlobal\n\n#endif\n";
  return out.m_Text;
}

const char kHeaderPath[] = QBNC_SOURCE_DIR "/include/QuarnQbncUserApiStruct.h";

TEST(PublicHeader, MatchesTheRecordData) {
  std::string expected = GenerateHeader();
  const char* write = getenv("QBNC_WRITE_PUBLIC_HEADERS");
  if (write != nullptr && write[0] == '1') {
    std::ofstream(kHeaderPath, std::ios::binary) << expected;
  }
  std::ifstream in(kHeaderPath, std::ios::binary);
  ASSERT_TRUE(in.good()) << kHeaderPath;
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(text.str() == expected) << kHeaderPath
                                      << " is stale: rewrite it with QBNC_WRITE_PUBLIC_HEADERS=1";
}

}  // namespace
