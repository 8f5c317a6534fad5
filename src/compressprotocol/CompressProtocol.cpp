/*
 * Compresses outgoing packages by the upper layer's active id and restores incoming ones. On send,
 * a zero-run method registered for that id codes the body into a scratch package, which is sent
 * only when shorter; otherwise the body goes plain with method 0. On receive, each delivery from
 * below is one whole package: a zero-run body is decoded into the receive scratch package and
 * popped up, and a plain body goes to the upper layer as a window over the same buffer.
 */
#include "compressprotocol/CompressProtocol.h"

#include "compressprotocol/CompressUtil.h"
#include "utility/Logger.h"

namespace {
// Space reserved ahead of the data in both scratch packages.
const int kScratchHeadRoom = 256;
}

CCompressProtocol::CCompressProtocol(CReactor* reactor)
    : CProtocol(reactor, COMPRESS_HEADER_LENGTH, new CCompressPackage, new CCompressPackage) {
  SetTakesWindows();
  m_recvScratch.ConstructAllocate(COMPRESS_SCRATCH_SIZE, kScratchHeadRoom);
  m_sendScratch.ConstructAllocate(COMPRESS_SCRATCH_SIZE, kScratchHeadRoom);
}

CCompressProtocol::~CCompressProtocol() {}

void CCompressProtocol::SetCompressMethod(unsigned char activeId, unsigned char method) {
  // Appended, not replaced: GetCompressMethod returns the first entry for an id, so a later
  // setting for the same id has no effect.
  m_methods.push_back(TCRPCompressMethod{method, activeId});
}

unsigned char CCompressProtocol::GetCompressMethod(unsigned char activeId) const {
  for (const TCRPCompressMethod& m : m_methods) {
    if (m.ActiveID == activeId) return m.CompressMethod;
  }
  // Ids with no entry go plain.
  return COMPRESS_METHOD_NONE;
}

int CCompressProtocol::Push(CPackage* package, CProtocol* upper) {
  CCompressPackage* send = static_cast<CCompressPackage*>(m_pSendPackage);
  // Without an upper layer the active id is 0.
  unsigned char activeId = static_cast<unsigned char>(upper != nullptr ? upper->GetActiveID() : 0);
  send->SetActiveID(activeId);
  unsigned char method = GetCompressMethod(activeId);
  // The coded form can be twice as long; a body that might not fit the
  // scratch package goes plain.
  if (method == COMPRESS_METHOD_ZERO_RUN && package->Length() <= COMPRESS_SCRATCH_SIZE / 2) {
    m_sendScratch.AllocateMax();
    unsigned long coded = static_cast<unsigned long>(m_sendScratch.Length());
    CompressUtil::Zerocompress(reinterpret_cast<const unsigned char*>(package->Address()),
                               static_cast<unsigned long>(package->Length()),
                               reinterpret_cast<unsigned char*>(m_sendScratch.Address()), coded);
    if (UseNetCompressLog) {
      CLogger::GetInstance()->output(7, "Compress, compress len=[%d], orig len=[%d]\n", static_cast<int>(coded),
                                     package->Length());
    }
    // Kept only when strictly shorter: a 100-byte body that codes to 100 bytes goes plain.
    if (static_cast<int>(coded) < package->Length()) {
      m_sendScratch.Truncate(static_cast<int>(coded));
      send->SetCompressMethod(COMPRESS_METHOD_ZERO_RUN);
      return CProtocol::Push(&m_sendScratch, upper);
    }
  }
  send->SetCompressMethod(COMPRESS_METHOD_NONE);
  return CProtocol::Push(package, upper);
}

// A package runs to the end of what the layer below gives, so each delivery
// is one package: the window itself.
int CCompressProtocol::HandlePackage(CPackage* package, CProtocol*) {
  return HandleWindow(package->GetPackageBuffer(), package->Address(), package->GetTail());
}

int CCompressProtocol::HandleWindow(CPackageBuffer* buffer, char* head, char* tail) {
  CCompressPackage* frame = static_cast<CCompressPackage*>(m_pRecvPackage);
  // A delivery shorter than the 2-byte header is dropped with result 0.
  if (!frame->ReadHeader(head, static_cast<int>(tail - head))) return 0;  // too short to be a package
  if (frame->GetCompressMethod() == COMPRESS_METHOD_ZERO_RUN) {
    // The frame's window skips the header; Pop decodes the body, and the window is released after.
    frame->AttachWindow(buffer, head + COMPRESS_HEADER_LENGTH, tail);
    int result = Pop(frame);
    frame->BufRelease();
    return result;
  }
  LogPlain();
  // The plain body goes straight to the layer for the active id, with the header skipped.
  return PopWindowTo(frame->GetActiveID(), frame, buffer, head + COMPRESS_HEADER_LENGTH, tail);
}

void CCompressProtocol::LogPlain() {
  if (UseNetCompressLog) {
    // The line of every plain package: output(7, "%s", "no compress\n").
    static const char kNoCompress[] = "no compress\n";
    CLogger::GetInstance()->outputText(7, kNoCompress, sizeof(kNoCompress) - 1);
  }
}

int CCompressProtocol::Pop(CPackage* package) {
  CCompressPackage* received = static_cast<CCompressPackage*>(package);
  if (received->GetCompressMethod() == COMPRESS_METHOD_ZERO_RUN) {
    m_recvScratch.AllocateMax();
    unsigned long decoded = static_cast<unsigned long>(m_recvScratch.Length());
    CompressUtil::Zerodecompress(reinterpret_cast<const unsigned char*>(package->Address()),
                                 static_cast<unsigned long>(package->Length()),
                                 reinterpret_cast<unsigned char*>(m_recvScratch.Address()), decoded);
    // Trimmed to the decoded length, then sent up with the sender's active id.
    m_recvScratch.Truncate(static_cast<int>(decoded));
    m_recvScratch.SetActiveID(static_cast<unsigned char>(received->GetActiveID()));
    return CProtocol::Pop(&m_recvScratch);
  }
  LogPlain();
  // Plain bodies go to the layer for the active id with no scratch copy.
  return PopTo(package, received->GetActiveID());
}
