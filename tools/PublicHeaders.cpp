// Writes or checks the public headers from the project's data:
// include/QuarnQbncUserApiStruct.h (the public records) from the record data,
// include/QuarnQbncUserApi.h (the interfaces) from the operation and callback
// lists, include/QuarnQbncTraderApi.h (the trader interfaces) from the trader
// lists over the user ones. The header is chosen by its file name. It needs nothing of the
// library, so it still builds when the data and the checked-in headers
// disagree.
//   qbnc_public_headers --check <header>   exit 1 when the header is stale
//   qbnc_public_headers --write <header>   rewrite the header
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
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

std::string Squeeze(const char* text) {
  // The preprocessor turns a parameter list into one spaced line already;
  // only the surrounding parentheses go.
  std::string s(text);
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') s = s.substr(1, s.size() - 2);
  return s;
}

// Comments out the parameter names of an empty default body, so that an
// application compiling with unused-parameter warnings sees none.
std::string UnnamedParameters(const std::string& list) {
  std::string out;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string one = list.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    size_t name = one.find_last_of(" *");
    if (!out.empty()) out += ", ";
    out += one.substr(0, name + 1) + "/*" + one.substr(name + 1) + "*/";
    start = end + 1;
  }
  return out;
}

std::string GenerateInterfaceHeader() {
  std::string text =
      "// The user API of the QBNC client library: the operations an application\n"
      "// calls on the API object (CQuarnQbncUserApi) and the callbacks the library\n"
      "// makes on the application's callback object (CQuarnQbncUserSpi).\n"
      "//\n"
      "// Both are binary interfaces: the order of the virtual operations below is\n"
      "// fixed, and neither class has a virtual destructor. An API object is ended\n"
      "// only by its Release; the callback object stays the application's.\n"
      "// From the moment Release is called no callback starts on any thread; one\n"
      "// already running finishes. Called from inside a callback, Release returns\n"
      "// at once and the object goes after that callback has returned. What the\n"
      "// object has not yet written to the front when Release is called is\n"
      "// dropped, unsent: a request that returned 0 may never reach the front,\n"
      "// and one has reached it only once its response or notice has come. Init\n"
      "// starts the object's threads once: a second Init only says so on\n"
      "// standard output.\n"
      "//\n"
      "// Results of the operations that return int:\n"
      "//    0  accepted: queued for sending, or sent at once\n"
      "//   -1  no session with a front: nothing is sent, then or later\n"
      "//   -2  query refused: too many queries without their last response\n"
      "//   -3  query refused: too many queries in the current second\n"
      "//   -4  refused: the request's flow already holds 10000 unsent requests\n"
      "// ReqUserLogin and the Subscribe... and UnSubscribe... operations that\n"
      "// return int are sent at once, outside the request flows: -4 never comes\n"
      "// from them, and what the socket cannot take at once waits in the\n"
      "// session's send buffer, which has no bound.\n"
      "//\n"
      "// The record of a request (ReqAuthenticate, ReqUserLogin and every Req...\n"
      "// below) must point to a complete record of its type: it is not checked\n"
      "// for null (a null one ends the program with a segmentation fault) and is\n"
      "// copied before the call returns. A subscription's array of count records\n"
      "// is copied likewise; a null one sends a subscription of no records.\n"
      "//\n"
      "// A callback receives pointers to records that are valid only during the\n"
      "// call; every callback has an empty default.\n"
      "//\n"
      "// Depth market data: SetMarketDataTime(interval) conflates it, delivering\n"
      "// each instrument's latest record once every interval milliseconds (1 for\n"
      "// 0 or less); UnSetMarketDataTime delivers records as they arrive again.\n"
      "// RegisterChannel(0) delivers complete depth records converted into depth\n"
      "// records, RegisterChannel(1000) as they are. Init switches conflation off\n"
      "// and sets the channel to 0, so these calls take effect only after Init;\n"
      "// made before it they change nothing that Init does not reset.\n"
      "//\n"
      "// Generated from src/userapi/QbncUserApi.def, QbncRequests.def and\n"
      "// QbncCallbacks.def by tools/PublicHeaders.cpp; do not edit by hand. After a\n"
      "// change of the data, rewrite it with\n"
      "//   cmake --build build --target qbnc_public_headers &&\n"
      "//   build/qbnc_public_headers --write include/QuarnQbncUserApi.h\n"
      "#ifndef QUARN_QBNC_USER_API_H\n"
      "#define QUARN_QBNC_USER_API_H\n"
      "\n"
      "#include \"QuarnQbncUserApiStruct.h\"\n"
      "\n"
      "#if defined(__GNUC__)\n"
      "#define QUARN_QBNC_API_EXPORT __attribute__((visibility(\"default\")))\n"
      "#else\n"
      "#define QUARN_QBNC_API_EXPORT\n"
      "#endif\n"
      "\n"
      "namespace ZVKGlobal {\n"
      "\n"
      "// Where the login resumes a private or public topic.\n"
      "enum QUARN_TE_RESUME_TYPE {\n"
      "  QUARN_RESUME_FROM_START = 0,     // from the first package of the trading day\n"
      "  QUARN_RESUME_FROM_RECEIVED = 1,  // after the last package received\n"
      "  QUARN_RESUME_FROM_NOW = 2        // only packages published from now on\n"
      "};\n"
      "\n"
      "// A return code of a request refused because its flow is full.\n"
      "const int QUARN_REQUEST_FLOW_FULL = -4;\n"
      "\n"
      "class CQuarnQbncUserSpi {\n"
      " public:\n";
#define QBNC_SPI_PLAIN(name, params, args) \
  text += "  virtual void " #name "(" + UnnamedParameters(Squeeze(#params)) + ") {}\n";
#define QBNC_SPI_RSP(name, record)                                                          \
  text += "  virtual void " #name "(CQuarnQbnc" #record "Field* /*record*/, "               \
          "CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/) {}\n";
#define QBNC_SPI_RTN(name, record) \
  text += "  virtual void " #name "(CQuarnQbnc" #record "Field* /*record*/) {}\n";
#define QBNC_SPI_ERRRTN(name, record)                                         \
  text += "  virtual void " #name "(CQuarnQbnc" #record "Field* /*record*/, " \
          "CQuarnQbncRspInfoField* /*rspInfo*/) {}\n";
#define QBNC_SPI_ERROR(name)                                                                \
  text += "  virtual void " #name "(CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, " \
          "bool /*isLast*/) {}\n";
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
  text +=
      "};\n"
      "\n"
      "class CQuarnQbncUserApi {\n"
      " public:\n"
      "  // Makes an API object whose counting files lie under flowPath, which is\n"
      "  // put straight in front of each file name (give a directory with its\n"
      "  // trailing slash). Never null.\n"
      "  QUARN_QBNC_API_EXPORT static CQuarnQbncUserApi* CreateQbncUserApi(const char* flowPath,\n"
      "                                                                  bool useUdp,\n"
      "                                                                  bool useMulticast);\n"
      "  QUARN_QBNC_API_EXPORT static const char* GetApiVersion();\n"
      "\n";
#define QBNC_API_OP(result, name, params, args) \
  text += "  virtual " #result " " #name "(" + Squeeze(#params) + ") = 0;\n";
#include "userapi/QbncUserApi.def"
#undef QBNC_API_OP
#define QBNC_REQUEST(name, record, tid, rsp, flow) \
  text += "  virtual int " #name "(CQuarnQbnc" #record "Field* record, int requestId) = 0;\n";
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
  text +=
      "\n"
      " protected:\n"
      "  ~CQuarnQbncUserApi() {}\n"
      "};\n"
      "\n"
      "}  // namespace ZVKGlobal\n"
      "\n"
      "#endif\n";
  return text;
}

// A user operation or callback as the interface declares it.
struct TDeclaration {
  std::string result;  // operations only
  std::string parameters;
  int count = 0;  // more than one: overloaded
};

// The user operations and callbacks by name, from the lists the user
// interface header is written from. Rows as data, so the lists do not
// become one long function.
struct TUserRow {
  const char* name;
  const char* result;      // operations; null for a request
  const char* parameters;  // operations: the list; callbacks: the form
  const char* record;      // requests and callbacks of a record form
};

const TUserRow kUserOperations[] = {
#define QBNC_API_OP(result, name, params, args) {#name, #result, #params, nullptr},
#include "userapi/QbncUserApi.def"
#undef QBNC_API_OP
#define QBNC_REQUEST(name, record, tid, rsp, flow) {#name, nullptr, nullptr, #record},
#include "userapi/QbncRequests.def"
#undef QBNC_REQUEST
};

const TUserRow kUserCallbacks[] = {
#define QBNC_SPI_PLAIN(name, params, args) {#name, nullptr, #params, nullptr},
#define QBNC_SPI_RSP(name, record) {#name, nullptr, "RSP", #record},
#define QBNC_SPI_RTN(name, record) {#name, nullptr, "RTN", #record},
#define QBNC_SPI_ERRRTN(name, record) {#name, nullptr, "ERRRTN", #record},
#define QBNC_SPI_ERROR(name) {#name, nullptr, "ERROR", nullptr},
#include "userapi/QbncCallbacks.def"
#undef QBNC_SPI_PLAIN
#undef QBNC_SPI_RSP
#undef QBNC_SPI_RTN
#undef QBNC_SPI_ERRRTN
#undef QBNC_SPI_ERROR
};

std::string CallbackParameters(const TUserRow& row) {
  std::string form = row.parameters;
  std::string record = row.record != nullptr ? std::string("CQuarnQbnc") + row.record + "Field* /*record*/" : "";
  if (form == "RSP") return record + ", CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/";
  if (form == "RTN") return record;
  if (form == "ERRRTN") return record + ", CQuarnQbncRspInfoField* /*rspInfo*/";
  if (form == "ERROR") return "CQuarnQbncRspInfoField* /*rspInfo*/, int /*requestId*/, bool /*isLast*/";
  return UnnamedParameters(Squeeze(row.parameters));
}

void UserDeclarations(std::map<std::string, TDeclaration>& operations, std::map<std::string, TDeclaration>& callbacks) {
  for (const TUserRow& row : kUserOperations) {
    TDeclaration& d = operations[row.name];
    d.result = row.result != nullptr ? row.result : "int";
    d.parameters = row.result != nullptr ? Squeeze(row.parameters)
                                         : std::string("CQuarnQbnc") + row.record + "Field* record, int requestId";
    d.count++;
  }
  for (const TUserRow& row : kUserCallbacks) {
    TDeclaration& d = callbacks[row.name];
    d.result = "void";
    d.parameters = CallbackParameters(row);
    d.count++;
  }
}

// The declaration of a name the trader lists take from the user lists; a
// name missing there, or overloaded, stops the generator.
const TDeclaration& UserDeclaration(const std::map<std::string, TDeclaration>& declarations, const char* name) {
  auto found = declarations.find(name);
  if (found == declarations.end() || found->second.count != 1) {
    fprintf(stderr, "trader list: %s names no single user operation or callback\n", name);
    exit(2);
  }
  return found->second;
}

std::string GenerateTraderHeader() {
  std::map<std::string, TDeclaration> operations, callbacks;
  UserDeclarations(operations, callbacks);
  std::string text =
      "// The trader API of the QBNC client library, for applications that only\n"
      "// trade: the operations of CQuarnQbncTraderApi each behave as the user\n"
      "// operation of the same name (QuarnQbncUserApi.h), with the same results\n"
      "// and the same rules for the records it takes (never null),\n"
      "// and the callbacks of CQuarnQbncTraderSpi are made where the user callbacks\n"
      "// of the same names would be, on the API thread. Market data, and every\n"
      "// notice or response without a trader callback, is dropped.\n"
      "//\n"
      "// Both are binary interfaces: the order of the virtual operations below is\n"
      "// fixed, and neither class has a virtual destructor. A trader API object is\n"
      "// ended only by its Release, also from inside a callback: no callback\n"
      "// starts after it, and the object is freed once the API thread has left\n"
      "// it; requests not yet written to the front are dropped, unsent, as for\n"
      "// the user API. The callback object stays the application's; it may be\n"
      "// replaced or removed (null) at any time.\n"
      "//\n"
      "// Generated from src/userapi/QbncTraderApi.def and QbncTraderCallbacks.def,\n"
      "// over the user lists, by tools/PublicHeaders.cpp; do not edit by hand.\n"
      "// After a change of the data, rewrite it with\n"
      "//   cmake --build build --target qbnc_public_headers &&\n"
      "//   build/qbnc_public_headers --write include/QuarnQbncTraderApi.h\n"
      "#ifndef QUARN_QBNC_TRADER_API_H\n"
      "#define QUARN_QBNC_TRADER_API_H\n"
      "\n"
      "#include \"QuarnQbncUserApi.h\"\n"
      "\n"
      "namespace ZVKGlobal {\n"
      "\n"
      "class CQuarnQbncTraderSpi {\n"
      " public:\n";
#define QBNC_TRADER_SPI(name) \
  text += "  virtual void " #name "(" + UserDeclaration(callbacks, #name).parameters + ") {}\n";
#include "userapi/QbncTraderCallbacks.def"
#undef QBNC_TRADER_SPI
  text +=
      "};\n"
      "\n"
      "class CQuarnQbncTraderApi {\n"
      " public:\n"
      "  // Makes a trader API object whose counting files lie under flowPath, as\n"
      "  // for CreateQbncUserApi; it receives no UDP or multicast market data.\n"
      "  // Never null.\n"
      "  QUARN_QBNC_API_EXPORT static CQuarnQbncTraderApi* CreateQbncTraderApi(const char* flowPath);\n"
      "  // The same text as CQuarnQbncUserApi::GetApiVersion.\n"
      "  QUARN_QBNC_API_EXPORT static const char* GetApiVersion();\n"
      "\n";
#define QBNC_TRADER_OP(name)                                                      \
  {                                                                               \
    const TDeclaration& user = UserDeclaration(operations, #name);                \
    text += "  virtual " + user.result + " " #name "(" + user.parameters + ") = 0;\n"; \
  }
#define QBNC_TRADER_RELEASE(name) QBNC_TRADER_OP(name)
#define QBNC_TRADER_REGISTER_SPI(name) text += "  virtual void " #name "(CQuarnQbncTraderSpi* spi) = 0;\n";
#include "userapi/QbncTraderApi.def"
#undef QBNC_TRADER_OP
#undef QBNC_TRADER_RELEASE
#undef QBNC_TRADER_REGISTER_SPI
  text +=
      "\n"
      " protected:\n"
      "  ~CQuarnQbncTraderApi() {}\n"
      "};\n"
      "\n"
      "}  // namespace ZVKGlobal\n"
      "\n"
      "#endif\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "--check") != 0 && strcmp(argv[1], "--write") != 0)) {
    fprintf(stderr, "usage: %s --check|--write <header>\n", argv[0]);
    return 2;
  }
  std::string path(argv[2]);
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  std::string expected;
  if (base == "QuarnQbncUserApiStruct.h") {
    expected = GenerateHeader();
  } else if (base == "QuarnQbncUserApi.h") {
    expected = GenerateInterfaceHeader();
  } else if (base == "QuarnQbncTraderApi.h") {
    expected = GenerateTraderHeader();
  } else {
    fprintf(stderr, "%s: no such public header\n", argv[2]);
    return 2;
  }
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
