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

class CQBNCPackage : public CFieldSet {
 public:
  CQBNCPackage();

  // The sequence series: the QBNC layer routes by it.
  int GetActiveID() override;
  // ContentLength + 20, -1 for fewer than 20 bytes, -2 when the content
  // length does not match the bytes behind the header.
  int ValidPackage() override;
  // -1 when the head room cannot take the header.
  int MakePackage() override;
  ~CQBNCPackage() override;

  void PreparePackage(unsigned int tid, unsigned char chain, unsigned char version);
  void PrepareResponse(CQBNCPackage* request, unsigned int tid, unsigned char chain, unsigned char version);
  static CQBNCPackage* CreatePackage(int headRoom);
  void OutputHeader(CLogger* logger);

  TQBNCHeader m_QBNCHeader;
};

#endif
