#include "userapi/AuthAnswer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <ostream>
#include <random>
#include <string>

#include "support/AuthAnswer.h"

namespace {

std::string RandomText(std::mt19937& rng, size_t length) {
  // Printable, as fronts send them; the cipher does not care.
  std::uniform_int_distribution<int> printable(33, 126);
  std::string s;
  for (size_t i = 0; i < length; ++i) s += static_cast<char>(printable(rng));
  return s;
}

std::string Answer(const char* code, const char* challenge) {
  char answer[kAuthAnswerSize + 4];
  memset(answer, 0x55, sizeof(answer));
  MakeAuthAnswer(code, challenge, answer);
  EXPECT_EQ(answer[kAuthChallengeLength], '\0');
  EXPECT_EQ(answer[kAuthAnswerSize], 0x55) << "wrote past the answer";
  return std::string(answer, kAuthChallengeLength);
}

TEST(AuthAnswerTest, MatchesOpenSslOnRandomCodesAndChallenges) {
  std::mt19937 rng(1215);
  for (int i = 0; i < 200; ++i) {
    std::string code = RandomText(rng, static_cast<size_t>(i % 17));  // 0 to 16 characters
    std::string challenge = RandomText(rng, kAuthChallengeLength);
    std::string answer = Answer(code.c_str(), challenge.c_str());
    ASSERT_EQ(answer, ExpectedAuthAnswer(code, challenge)) << "code length " << code.size();
    for (char c : answer) ASSERT_TRUE(isalnum(static_cast<unsigned char>(c))) << answer;
  }
}

// Raw buffers as the records carry them, and the clean text each must be
// answered as.
struct TAnswerCase {
  const char* name;
  std::string code;       // bytes at the code pointer
  std::string challenge;  // bytes at the challenge pointer
  std::string asCode;
  std::string asChallenge;
};

// 128 characters.
const std::string kChallenge =
    "Q7vXk2pL9mRtZ4wB8nYc1dHs6fJg3aKe0uVoTiMzPlWqErUyNbCxSaDfGhJkLmQwErTyUiOpAsDfGhJkLzXcVbNmQwErTyUiOpA"
    "sDfGhJkLzXcVbNmQwErTyUiOpAs7Q";

const TAnswerCase kCases[] = {
    // A five-character code is the key with eleven zero bytes.
    {"ShortCode", std::string("abcde\0\0\0\0\0\0\0\0\0\0\0", 16), kChallenge, "abcde", kChallenge},
    // Whatever follows the code's NUL is not key.
    {"BytesAfterTheCodesNul", std::string("abcde\0XYZ123456789", 18), kChallenge, "abcde", kChallenge},
    // Only 16 characters are key, even without a NUL after them.
    {"CodeLongerThanSixteen", "0123456789abcdefTAIL", kChallenge, "0123456789abcdef", kChallenge},
    {"NoCodeYet", std::string(20, '\0'), kChallenge, "", kChallenge},
    // A shorter challenge is answered as if zero bytes followed it, whatever
    // the buffer holds after its NUL.
    {"ShortChallenge", "code", kChallenge.substr(0, 100) + std::string(1, '\0') + std::string(28, 'G'), "code",
     kChallenge.substr(0, 100)},
    {"EmptyChallenge", "code", std::string(129, '\0'), "code", ""},
    // Only 128 characters are challenge.
    {"ChallengeLongerThan128", "code", kChallenge + "EXTRA", "code", kChallenge},
};

void PrintTo(const TAnswerCase& c, std::ostream* os) { *os << c.name; }

class AuthAnswerEdgeTest : public testing::TestWithParam<TAnswerCase> {};

TEST_P(AuthAnswerEdgeTest, IsAnsweredAsItsCleanText) {
  const TAnswerCase& c = GetParam();
  EXPECT_EQ(Answer(c.code.c_str(), c.challenge.c_str()), ExpectedAuthAnswer(c.asCode, c.asChallenge));
}

INSTANTIATE_TEST_SUITE_P(Cases, AuthAnswerEdgeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TAnswerCase>& info) { return info.param.name; });

TEST(AuthAnswerTest, CodesDifferingOnlyAfterTheSixteenthCharacterGiveTheSameAnswer) {
  std::string a = Answer("0123456789abcdefX", kChallenge.c_str());
  EXPECT_EQ(a, Answer("0123456789abcdefY", kChallenge.c_str()));
  EXPECT_NE(a, Answer("0123456789abcdeX", kChallenge.c_str()));
}

// Buffers ending exactly at the last byte, with no NUL: nothing beyond is
// read (the sanitizer run shows an overread).
TEST(AuthAnswerTest, ReadsNoFurtherThanSixteenAndOneHundredTwentyEightBytes) {
  ASSERT_EQ(kChallenge.size(), static_cast<size_t>(kAuthChallengeLength));
  std::unique_ptr<char[]> code(new char[kAuthCodeLength]);
  memcpy(code.get(), "0123456789abcdef", kAuthCodeLength);
  std::unique_ptr<char[]> challenge(new char[kAuthChallengeLength]);
  memcpy(challenge.get(), kChallenge.data(), kAuthChallengeLength);
  EXPECT_EQ(Answer(code.get(), challenge.get()), ExpectedAuthAnswer("0123456789abcdef", kChallenge));
}

// The engine answers into the record's own AuthInfo that held the challenge.
TEST(AuthAnswerTest, MayOverwriteTheChallengeItAnswers) {
  char authInfo[kAuthAnswerSize];
  memcpy(authInfo, kChallenge.c_str(), kAuthAnswerSize);
  MakeAuthAnswer("code", authInfo, authInfo);
  EXPECT_EQ(std::string(authInfo), ExpectedAuthAnswer("code", kChallenge));
}

}  // namespace
