// A small application built against an installed library: both public
// headers, both factories, an API object initialised without a front and
// released. Exits 0 when all of it behaved.
//   consumer FLOW_DIRECTORY/
#include <cstdio>
#include <cstring>

#include "QuarnQbncTraderApi.h"
#include "QuarnQbncUserApi.h"

using namespace ZVKGlobal;

int main(int argc, char** argv) {
  const char* flowPath = argc > 1 ? argv[1] : "./";
  const char* version = CQuarnQbncUserApi::GetApiVersion();
  printf("API version %s\n", version);
  if (version == nullptr || version[0] == '\0' || strcmp(version, CQuarnQbncTraderApi::GetApiVersion()) != 0) {
    printf("the two interfaces report different versions\n");
    return 1;
  }

  CQuarnQbncUserApi* api = CQuarnQbncUserApi::CreateQbncUserApi(flowPath, false, false);
  api->Init();
  // No front, no session: refused, and nothing is queued.
  CQuarnQbncReqUserLoginField login;
  memset(&login, 0, sizeof(login));
  int result = api->ReqUserLogin(&login, 1);
  api->Release();
  printf("login without a session -> %d\n", result);

  CQuarnQbncTraderApi* trader = CQuarnQbncTraderApi::CreateQbncTraderApi(flowPath);
  trader->Release();
  return result == -1 ? 0 : 1;
}
