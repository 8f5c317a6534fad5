// Dumps arbitrary bytes as the body of a package of any known kind, as a
// diagnostic dump of a received package would: the first two bytes choose the
// package kind, the rest is the body.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "datastruct/FieldSet.h"
#include "qbndata/QbnPackageDesc.h"
#include "utility/Logger.h"

namespace {

class CNullLogger : public CLogger {
 public:
  using CLogger::output;
  void output(int, const char*, ...) override {}
  void voutput(int, const char*, va_list) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  unsigned int row = (data[0] << 8 | data[1]) % g_nQBNPackageDefineCount;
  size -= 2;
  // An exact-size heap copy, so any read past the body shows.
  std::unique_ptr<char[]> body(new char[size]);
  memcpy(body.get(), data + 2, size);
  CFieldSet package;
  package.SetData(body.get(), static_cast<int>(size));
  CNullLogger logger;
  QBNC_DEBUG_BODY(QBNPackageDefines[row].tid, &package, &logger);
  return 0;
}
