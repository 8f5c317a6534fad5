// An application as a user of the library sees it: built against include/
// alone and linked to the shared library. It listens on loopback itself,
// creates an API object, connects, and releases it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <atomic>

#include "QuarnQbncUserApi.h"

namespace {

class CSpi : public ZVKGlobal::CQuarnQbncUserSpi {
 public:
  void OnFrontConnected() override { connected = true; }
  // Atomic because main polls it in a loop while the callback sets it.
  std::atomic<bool> connected{false};
};

}  // namespace

int main() {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // Binding to port 0 lets the kernel pick a free loopback port; getsockname writes it back into
  // address, so the location below names that port.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    perror("listen");
    return 1;
  }
  // mkdtemp replaces the XXXXXX in place, so directory holds the created path afterwards.
  char directory[] = "/tmp/qbnc-app-XXXXXX";
  if (mkdtemp(directory) == nullptr) return 1;
  std::string flowPath = std::string(directory) + "/";
  std::string location = "tcp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  printf("version %s\n", ZVKGlobal::CQuarnQbncUserApi::GetApiVersion());
  ZVKGlobal::CQuarnQbncUserApi* api = ZVKGlobal::CQuarnQbncUserApi::CreateQbncUserApi(flowPath.c_str(), false, false);
  CSpi spi;
  api->RegisterSpi(&spi);
  // RegisterFront takes a non-const char pointer, hence the address of the string's first
  // character.
  api->RegisterFront(&location[0]);
  api->Init();
  // Blocks until the API's connect arrives; a failed accept leaves -1, which the close below
  // skips.
  int peer = accept(listener, nullptr, nullptr);
  // Waits at most 500 × 10 ms, about five seconds, for the connect notice.
  for (int i = 0; i < 500 && !spi.connected; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Read once before Release, so the printed and returned outcome are the same value.
  bool connected = spi.connected;
  api->Release();
  printf("connected %s, released\n", connected ? "yes" : "no");
  if (peer >= 0) close(peer);
  close(listener);
  std::string command = std::string("rm -rf '") + directory + "'";
  if (system(command.c_str()) != 0) return 1;
  return connected ? 0 : 1;
}
