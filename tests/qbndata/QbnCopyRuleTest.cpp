/*
 * Checks that QbnCopyText copies a C string into an N-byte char array, keeping at most N-1 bytes,
 * terminating it and zeroing every byte after. The check runs for each text length from empty to
 * overfull, both into another buffer and onto itself.
 */
#include "qbndata/QbnCopyRule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every length of text, with bytes after its terminator that must not
// survive, into a target full of other bytes; also in place.
template <size_t N>
void CheckEveryLength() {
  for (size_t length = 0; length <= N; length++) {
    char source[N];
    memset(source, 'x', N);
    for (size_t i = 0; i < length && i < N; i++) source[i] = static_cast<char>('a' + i % 26);
    if (length < N) source[length] = '\0';
    // Text that fills the whole array has no terminator; e.g. N=8 with length 8 keeps seven
    // letters and one zero byte.
    size_t kept = length < N - 1 ? length : N - 1;
    std::string expected(source, kept);
    expected.append(N - kept, '\0');

    char target[N];
    memset(target, '#', N);
    QbnCopyText(target, source);
    EXPECT_EQ(std::string(target, N), expected) << "N=" << N << " length=" << length;

    QbnCopyText(source, source);
    EXPECT_EQ(std::string(source, N), expected) << "in place, N=" << N << " length=" << length;
  }
}

TEST(QbnCopyRule, TextsAreCutTerminatedAndZeroFilled) {
  CheckEveryLength<1>();
  CheckEveryLength<2>();
  CheckEveryLength<8>();
  CheckEveryLength<9>();
  CheckEveryLength<17>();
  CheckEveryLength<31>();
  CheckEveryLength<81>();
}

TEST(QbnCopyRule, BytesAboveSevenBitsAreText) {
  char source[9] = {'\x80', '\xff', '\x01', '\x7f', '\0', 'y', 'y', 'y', 'y'};
  char target[9];
  QbnCopyText(target, source);
  EXPECT_EQ(std::string(target, 9), std::string("\x80\xff\x01\x7f\0\0\0\0\0", 9));
}

}  // namespace
