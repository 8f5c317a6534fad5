// An application's TLS session to a front whose certificate only the trust
// store of the environment vouches for: prints "connected" when the session
// came up within the time given, "not connected" otherwise.
//   tls_trust LOCATION FLOW_DIRECTORY/ MILLISECONDS
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

namespace {

class CSpi : public CQuarnQbncUserSpi {
 public:
  void OnFrontConnected() override { connected = true; }
  std::atomic<bool> connected{false};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s LOCATION FLOW_DIRECTORY/ MILLISECONDS\n", argv[0]);
    return 2;
  }
  std::string location = argv[1];
  int milliseconds = atoi(argv[3]);
  CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(argv[2], false, false);
  CSpi spi;
  api->RegisterSpi(&spi);
  api->RegisterFront(&location[0]);
  api->Init();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!spi.connected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bool connected = spi.connected;
  api->Release();
  printf("%s\n", connected ? "connected" : "not connected");
  return 0;
}
