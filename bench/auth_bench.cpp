// One authentication answer (a key expansion and eight block encryptions)
// beside the same work done with OpenSSL's AES, with the ratio printed at
// the end. An answer is made once per login, so this is for information:
// the cipher is kept small and table-free rather than fast.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "userapi/AuthAnswer.h"

namespace {

const char kCode[] = "0123456789abcdef";
const std::string kChallenge(kAuthChallengeLength, 'c');

void BM_AuthAnswer(benchmark::State& state) {
  char answer[kAuthAnswerSize];
  for (auto _ : state) {
    MakeAuthAnswer(kCode, kChallenge.c_str(), answer);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_AuthAnswer);

void BM_OpenSslAnswer(benchmark::State& state) {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  unsigned char out[kAuthChallengeLength + 16];
  char answer[kAuthAnswerSize];
  for (auto _ : state) {
    int n = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(kCode), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_EncryptUpdate(ctx, out, &n, reinterpret_cast<const unsigned char*>(kChallenge.data()), kAuthChallengeLength);
    for (int i = 0; i < kAuthChallengeLength; ++i) answer[i] = kAlphabet[out[i] % 62];
    answer[kAuthChallengeLength] = '\0';
    benchmark::DoNotOptimize(answer);
  }
  EVP_CIPHER_CTX_free(ctx);
}
BENCHMARK(BM_OpenSslAnswer);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double ratio = reporter.Ratio("BM_AuthAnswer", "BM_OpenSslAnswer");
  if (ratio >= 0) printf("answer / OpenSSL answer: %.2fx\n", ratio);
  benchmark::Shutdown();
  return 0;
}
