// A QBNC package: field records behind a 20-byte big-endian header that
// names the transaction, places the package in a sequence series and
// carries the request id.
#ifndef QBNC_QBNCPROTOCOL_QBNCPACKAGE_H
#define QBNC_QBNCPROTOCOL_QBNCPACKAGE_H

#include "datastruct/FieldSet.h"

class CLogger;

const int QBNCHLEN = 20;
const int QBNC_PACKAGE_BUFFER_SIZE = 4000;

struct TQBNCHeader {
  unsigned char Version;
  unsigned char Chain;
  unsigned short SequenceSeries;
  unsigned int TransactionId;
  unsigned int SequenceNumber;
  unsigned short FieldCount;
  unsigned short ContentLength;
  unsigned int RequestId;
};

class CQBNCPackage final : public CFieldSet {
 public:
  CQBNCPackage();

  // The sequence series: the QBNC layer routes by it.
  int GetActiveID() override { return m_QBNCHeader.SequenceSeries; }
  // ContentLength + 20, -1 for fewer than 20 bytes, -2 when the content
  // length does not match the bytes behind the header.
  int ValidPackage() override {
    if (Length() < QBNCHLEN) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(Address());
    m_QBNCHeader.Version = p[0];
    m_QBNCHeader.Chain = p[1];
    m_QBNCHeader.SequenceSeries = static_cast<unsigned short>((p[2] << 8) | p[3]);
    m_QBNCHeader.TransactionId = ReadHeader32(p + 4);
    m_QBNCHeader.SequenceNumber = ReadHeader32(p + 8);
    m_QBNCHeader.FieldCount = static_cast<unsigned short>((p[12] << 8) | p[13]);
    m_QBNCHeader.ContentLength = static_cast<unsigned short>((p[14] << 8) | p[15]);
    m_QBNCHeader.RequestId = ReadHeader32(p + 16);
    if (m_QBNCHeader.ContentLength != Length() - QBNCHLEN) return LengthInconsistent();
    Pop(QBNCHLEN);
    return m_QBNCHeader.ContentLength + QBNCHLEN;
  }
  // -1 when the head room cannot take the header.
  int MakePackage() override;
  ~CQBNCPackage() override;

  void PreparePackage(unsigned int tid, unsigned char chain, unsigned char version);
  void PrepareResponse(CQBNCPackage* request, unsigned int tid, unsigned char chain, unsigned char version);
  static CQBNCPackage* CreatePackage(int headRoom);
  void OutputHeader(CLogger* logger);

  TQBNCHeader m_QBNCHeader;

 private:
  static unsigned int ReadHeader32(const unsigned char* p) {
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
  }
  // Logs the mismatch; -2.
  int LengthInconsistent();
};

#endif
