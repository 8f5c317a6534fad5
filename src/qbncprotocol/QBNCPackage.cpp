/*
 * Writes and logs the 20-byte QBNC header. A package is filled with fields first. MakePackage then
 * counts them, records the body length and pushes the header into the head room in front, in
 * network byte order. PreparePackage readies a package for reuse, and CreatePackage allocates a
 * new one.
 */
#include "qbncprotocol/QBNCPackage.h"

#include <cstring>

#include "utility/Logger.h"

namespace {

// Big-endian: Put16 of 0x1234 writes 0x12 then 0x34.
void Put16(unsigned char* p, unsigned short v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

void Put32(unsigned char* p, unsigned int v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

}  // namespace

CQBNCPackage::CQBNCPackage() {
  memset(&m_QBNCHeader, 0, sizeof(m_QBNCHeader));
  m_QBNCHeader.Chain = 'L';
}

CQBNCPackage::~CQBNCPackage() {}

int CQBNCPackage::LengthInconsistent() {
  if (UseNetExceptionLog) {
    CLogger::GetInstance()->output(
        7, "QBNPackage Length Inconsistent: TransactionId=%08x,Length()-QBNCHLEN=%d m_QBNCHeader.ContentLength=%d\n",
        m_QBNCHeader.TransactionId, Length() - QBNCHLEN, m_QBNCHeader.ContentLength);
  }
  return -2;
}

int CQBNCPackage::MakePackage() {
  // Length() is still the body alone, as the header is not pushed yet: a 300-byte body gives
  // ContentLength 300 and a 320-byte package.
  if (Length() > 0xFFFF) return -1;  // the length would not fit its 16 bits
  m_QBNCHeader.ContentLength = static_cast<unsigned short>(Length());
  int count = 0;
  for (CFieldTypeIterator it(Address(), GetTail()); !it.IsEnd(); it.Next()) count++;
  m_QBNCHeader.FieldCount = static_cast<unsigned short>(count);
  // The header fields are already updated even when this fails.
  unsigned char* p = reinterpret_cast<unsigned char*>(Push(QBNCHLEN));
  if (p == nullptr) return -1;
  // The offsets match what ValidPackage reads back.
  p[0] = m_QBNCHeader.Version;
  p[1] = m_QBNCHeader.Chain;
  Put16(p + 2, m_QBNCHeader.SequenceSeries);
  Put32(p + 4, m_QBNCHeader.TransactionId);
  Put32(p + 8, m_QBNCHeader.SequenceNumber);
  Put16(p + 12, m_QBNCHeader.FieldCount);
  Put16(p + 14, m_QBNCHeader.ContentLength);
  Put32(p + 16, m_QBNCHeader.RequestId);
  return 0;
}

void CQBNCPackage::PreparePackage(unsigned int tid, unsigned char chain, unsigned char version) {
  AllocateMax();
  // The whole buffer is allocated, then the body emptied, so the package holds no field.
  Truncate(0);
  memset(&m_QBNCHeader, 0, sizeof(m_QBNCHeader));
  m_QBNCHeader.TransactionId = tid;
  m_QBNCHeader.Chain = chain;
  m_QBNCHeader.Version = version;
}

void CQBNCPackage::PrepareResponse(CQBNCPackage* request, unsigned int tid, unsigned char chain,
                                   unsigned char version) {
  PreparePackage(tid, chain, version);
  // The request's id is copied so the response can be matched to it.
  m_QBNCHeader.RequestId = request->m_QBNCHeader.RequestId;
}

CQBNCPackage* CQBNCPackage::CreatePackage(int headRoom) {
  // The caller owns the package; MakePackage returns -1 if headRoom cannot take the 20-byte
  // header.
  CQBNCPackage* package = new CQBNCPackage;
  package->ConstructAllocate(QBNC_PACKAGE_BUFFER_SIZE, headRoom);
  return package;
}

void CQBNCPackage::OutputHeader(CLogger* logger) {
  logger->output(7, "\tQBNC PACKAGE HEADER\n");
  logger->output(7, "\tVersion[0X%02X],Chain[0X%02X],SequenceSeries[%d],", m_QBNCHeader.Version, m_QBNCHeader.Chain,
                 m_QBNCHeader.SequenceSeries);
  logger->output(7, "TransactionId[0X%08X],SequenceNumber[%d]\n", m_QBNCHeader.TransactionId,
                 static_cast<int>(m_QBNCHeader.SequenceNumber));
  logger->output(7, "\tFieldCount[%d],QBNCContentLength[%d],RequestId[%d]\n", m_QBNCHeader.FieldCount,
                 m_QBNCHeader.ContentLength, static_cast<int>(m_QBNCHeader.RequestId));
}
