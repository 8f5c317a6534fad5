// The compression layer between XMP and QBNC: each XMP frame carries one
// compression package whose body is either plain or zero-run coded. We
// send plain unless a method is registered for the layer above.
#ifndef QBNC_COMPRESSPROTOCOL_COMPRESSPROTOCOL_H
#define QBNC_COMPRESSPROTOCOL_COMPRESSPROTOCOL_H

#include <vector>

#include "channelprotocol/Protocol.h"
#include "compressprotocol/CompressPackage.h"

const int COMPRESS_SCRATCH_SIZE = 8192;

struct TCRPCompressMethod {
  unsigned char CompressMethod;
  unsigned char ActiveID;
};

class CCompressProtocol final : public CProtocol {
 public:
  explicit CCompressProtocol(CReactor* reactor);
  ~CCompressProtocol() override;

  int HandlePackage(CPackage* package, CProtocol* lower) override;
  int HandleWindow(CPackageBuffer* buffer, char* head, char* tail) override;
  int Pop(CPackage* package) override;
  int Push(CPackage* package, CProtocol* upper) override;

  // Appends an entry; the first entry of an id is the one that counts.
  void SetCompressMethod(unsigned char activeId, unsigned char method);
  unsigned char GetCompressMethod(unsigned char activeId) const;

 private:
  // "no compress", when the compression log is on.
  static void LogPlain();

  std::vector<TCRPCompressMethod> m_methods;
  // Decoding runs on the reactor thread while coding runs on the sending
  // thread, so each direction has a scratch package of its own.
  CCompressPackage m_recvScratch;
  CCompressPackage m_sendScratch;
};

#endif
