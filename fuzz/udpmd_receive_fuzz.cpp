// Feeds arbitrary datagrams through a UDP market-data session's receive
// path (channel layer, heartbeat layer, market-data layer) into a handler
// that classifies each record and reads it with every reader, and reads the
// whole input as one record too. The first byte chooses how the bytes are
// cut into datagrams.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "event/SelectReactor.h"
#include "qbndata/QbnData.h"
#include "udpmdprotocol/UdpMDSession.h"
#include "utility/Logger.h"
#include "../tests/support/ScriptedChannel.h"

namespace {

void ReadRecord(CUdpMDPackage* package) {
  package->GetTID();
  package->GetTCPSessionID();
  CQBNDepthMarketDataField depth;
  memset(&depth, 0, sizeof(depth));
  unsigned int number = 0;
  package->getMarketData(number, &depth);
  CQBNForQuoteRspField quote;
  memset(&quote, 0, sizeof(quote));
  package->getForQuoteRsp(&quote);
  // Every reader from every position: each must stay inside the record.
  for (int start = 0; start <= package->Length(); start++) {
    int pos = start;
    package->getFieldAsLong(pos);
    pos = start;
    package->getFieldAsDouble(pos);
    pos = start;
    package->getFieldAsString(pos);
  }
}

class CFuzzHandler : public CUdpMDSessionCallback {
 public:
  int HandlePackage(CUdpMDPackage* package, CUdpMDSession*) override {
    ReadRecord(package);
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseNetExceptionLog = false;
  UseNetConnectLog = false;
  UseNetIOLog = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static CSelectReactor reactor;
  static CFuzzHandler handler;
  const char* bytes = reinterpret_cast<const char*>(data) + 1;
  size_t length = size - 1;

  // The whole input as one record, in a buffer of exactly its size.
  CUdpMDPackage whole;
  whole.ConstructAllocate(static_cast<int>(length), 0);
  char* start = whole.GetPackageBuffer()->Data();
  if (length > 0) memcpy(start, bytes, length);
  whole.SetData(start, static_cast<int>(length));
  ReadRecord(&whole);

  size_t step = (data[0] & 0x40) != 0 ? 16 : 1;
  size_t chunk = data[0] >= 0xC0 ? length : static_cast<size_t>(data[0] & 0x3F) * step + 1;
  CScriptedStreamChannel* channel = new CScriptedStreamChannel(CT_DATAGRAM);
  for (size_t at = 0; at < length; at += chunk) {
    channel->input.push_back(std::string(bytes + at, std::min(chunk, length - at)));
  }
  CUdpMDSession* session = new CUdpMDSession(&reactor, channel);
  session->RegisterPackageHandler(&handler);
  while (!channel->input.empty() && !session->IsDisconnected()) session->HandleInput();
  delete session;
  return 0;
}
