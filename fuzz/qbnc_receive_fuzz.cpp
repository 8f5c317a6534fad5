// Feeds arbitrary bytes from a front through a whole session's receive
// path: channel buffer, XMP frames, compression, QBNC packages, the
// subscriber and package handler, and the decoding of every field into a
// record. The first byte chooses how the bytes are cut into reads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "compressprotocol/CompressUtil.h"
#include "qbncprotocol/QBNCSession.h"
#include "utility/Logger.h"
#include "../tests/support/ScriptedChannel.h"
#include "../tests/support/TestRecord.h"

namespace {

void DecodeFields(CQBNCPackage* package) {
  CTestAllTypesField record;
  const CFieldDescribe* d = &CTestAllTypesField::m_Describe;
  for (CFieldTypeIterator it(package->Address(), package->GetTail()); !it.IsEnd(); it.Next()) it.Retrieve(d, &record);
  package->GetSingleField(d, &record);
}

class CFuzzReceiver : public CQBNCSessionCallback, public CQBNCSubscriber, public CSessionCallback {
 public:
  int HandlePackage(CQBNCPackage* package, CQBNCSession*) override {
    DecodeFields(package);
    return 0;
  }
  void SetCommPhaseNo(unsigned short) override {}
  unsigned short GetSequenceSeries() override { return 2; }
  int GetReceivedCount() override { return count; }
  int HandleMessage(CQBNCPackage* package) override {
    DecodeFields(package);
    count++;
    return 0;
  }
  void OnSessionConnected(CSession*) override {}
  void OnSessionDisconnected(CSession*, int) override {}
  void OnSessionWarning(CSession*, int, int) override {}
  int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseNetCompressLog = false;
  UseNetExceptionLog = false;
  UseNetConnectLog = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = data[0] >= 0xC0 ? size : static_cast<size_t>(data[0] % 64) + 1;
  CScriptedStreamChannel* channel = new CScriptedStreamChannel;
  for (size_t at = 1; at < size; at += chunk) {
    channel->input.push_back(std::string(reinterpret_cast<const char*>(data) + at, std::min(chunk, size - at)));
  }
  channel->closedPeer = true;
  CFuzzReceiver receiver;
  CQBNCSession* session = new CQBNCSession(nullptr, channel);
  session->SetSessionCallback(&receiver);
  session->RegisterPackageHandler(&receiver);
  session->RegisterSubscriber(&receiver);
  for (int i = 0; i < 10000 && !session->IsDisconnected(); i++) {
    int readId = 0, writeId = 0;
    session->GetIds(&readId, &writeId);
    session->HandleInput();
  }
  delete session;

  // The decoder alone, into an exact-size buffer so a write past it shows.
  unsigned long capacity = 64;
  unsigned char* out = new unsigned char[capacity];
  CompressUtil::Zerodecompress(data, size, out, capacity);
  delete[] out;
  return 0;
}
