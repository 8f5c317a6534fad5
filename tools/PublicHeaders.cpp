// Writes or checks include/QuarnQbncUserApiStruct.h, the public records,
// from the record data. It needs nothing of the library, so it still builds
// when the data and the checked-in header disagree.
//   qbnc_public_headers --check <header>   exit 1 when the header is stale
//   qbnc_public_headers --write <header>   rewrite the header
#include <cstdio>
#include <cstring>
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
      "// (a text that fills its array has no terminating zero) and numbers. A long\n"
      "// long member holds a scaled integer price, or for DepositSeqNo and\n"
      "// MortgageSeqNo a sequence number.\n"
      "//\n"
      "// Generated from src/qbndata/QbnFields.def by tools/PublicHeaders.cpp; do not\n"
      "// edit by hand. After a change of the data, rewrite it with\n"
      "//   cmake --build build --target qbnc_public_headers &&\n"
      "//   build/qbnc_public_headers --write include/QuarnQbncUserApiStruct.h\n"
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "--check") != 0 && strcmp(argv[1], "--write") != 0)) {
    fprintf(stderr, "usage: %s --check|--write <header>\n", argv[0]);
    return 2;
  }
  std::string expected = GenerateHeader();
  if (strcmp(argv[1], "--write") == 0) {
    std::ofstream out(argv[2], std::ios::binary);
    out << expected;
    return out.good() ? 0 : 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in.good() || text.str() != expected) {
    fprintf(stderr, "%s is stale: rewrite it with qbnc_public_headers --write %s\n", argv[2], argv[2]);
    return 1;
  }
  printf("%s matches the record data\n", argv[2]);
  return 0;
}
