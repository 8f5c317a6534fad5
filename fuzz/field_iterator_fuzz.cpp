// Walks arbitrary bytes as a package body and decodes every field with a
// record description, as the receive path does with bytes from a front.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "datastruct/FieldSet.h"
#include "../tests/support/TestRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size heap copy, so any read past the body shows.
  std::unique_ptr<char[]> body(new char[size]);
  memcpy(body.get(), data, size);
  CTestAllTypesField record;
  const CFieldDescribe* d = &CTestAllTypesField::m_Describe;
  for (CFieldTypeIterator it(body.get(), body.get() + size); !it.IsEnd(); it.Next()) it.Retrieve(d, &record);
  for (CNamedFieldIterator it(body.get(), body.get() + size, d); !it.IsEnd(); it.Next()) it.Retrieve(&record);

  CFieldSet set;
  set.ConstructAllocate(static_cast<int>(size), 0);
  set.AllocateMax();
  if (size > 0) memcpy(set.Address(), data, size);
  set.GetSingleField(d, &record);
  return 0;
}
