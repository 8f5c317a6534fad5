// Bytes that their owner keeps, handed on without a copy: whoever holds
// owner keeps data valid.
#ifndef QBNC_TESTS_SUPPORT_SHAREDBYTES_H
#define QBNC_TESTS_SUPPORT_SHAREDBYTES_H

#include <cstddef>
#include <memory>

struct TSharedBytes {
  std::shared_ptr<const void> owner;
  const char* data = nullptr;
  size_t size = 0;
};

#endif
