// Market-data text records, one per datagram: a mark ('`' for depth data
// and the login records, '#' for a for-quote notice), fields each followed
// by '^', and '~' at the end. Numbers are decimal text, doubles "%.3f", and
// the single byte 0xFF is a number without value. The readers stay within
// the package's window and read numbers in the C locale; the writers start
// at the beginning of the buffer and refuse what does not fit it.
#ifndef QBNC_UDPMDPROTOCOL_UDPMDPACKAGE_H
#define QBNC_UDPMDPROTOCOL_UDPMDPACKAGE_H

#include <cstddef>
#include <cstdint>

#include "datastruct/Package.h"

struct CQBNDepthMarketDataField;
struct CQBNForQuoteRspField;

const unsigned int UDP_MD_TID_USER_LOGIN = 0x3000;
const unsigned int UDP_MD_TID_RSP_USER_LOGIN = 0x3001;
const unsigned int UDP_MD_TID_DEPTH_MARKET_DATA = 0xF101;
const unsigned int UDP_MD_TID_FOR_QUOTE_RSP = 0xF102;
// The buffer of the library's record packages.
const int UDP_MD_PACKAGE_SIZE = 1024;
// The longest field texts the readers take.
const int UDP_MD_NUMBER_TEXT_MAX = 63;
const int UDP_MD_STRING_TEXT_MAX = 511;

class CUdpMDPackage : public CPackage {
 public:
  CUdpMDPackage();
  ~CUdpMDPackage() override;
  // A package with a 1024-byte buffer behind reserve bytes of head room.
  static CUdpMDPackage* CreatePackage(int reserve);

  int GetActiveID() override;
  int ValidPackage() override;
  int MakePackage() override;

  // 0x3000, 0x3001, 0xF101, 0xF102, or 0 for anything else.
  virtual unsigned int GetTID();
  // The number of a login request; 0 for any other record.
  virtual unsigned int GetTCPSessionID();
  // The writers give the record's length, '~' included, or -1 when it
  // does not fit the buffer (the window is then empty).
  virtual int makeUserLogin(const unsigned int& tcpSessionID);
  virtual int makeRspUserLogin(const unsigned int& tcpSessionID);
  virtual int makeMarketData(const unsigned int& number, CQBNDepthMarketDataField* record);
  // Leaves the members the record does not carry as they were. 0, or -1
  // when the record has no '~' end: a cut datagram is not delivered.
  virtual int getMarketData(unsigned int& number, CQBNDepthMarketDataField* record);
  virtual int makeForQuoteRsp(CQBNForQuoteRspField* record);
  virtual int getForQuoteRsp(CQBNForQuoteRspField* record);
  // Append one field and its '^'; false, with nothing appended, when it
  // does not fit, a double's text is longer than 63 characters, or a text
  // holds a byte that would end its field.
  virtual bool setLongField(const unsigned int& value);
  virtual bool setDoubleField(const double& value);
  virtual bool setStringField(const char* text);
  // Read the field at pos and move pos past it. A cut field (ended by '~',
  // a NUL or the end of the window) reads as empty and leaves pos on its
  // end, so every later field reads empty too. The text stays valid until
  // the next read.
  virtual const char* getFieldAsString(int& pos);
  virtual int64_t getFieldAsLong(int& pos);
  virtual double getFieldAsDouble(int& pos);

  // Whether the record has its '~' end.
  bool HasEndMark();

 private:
  // Starts a record of the given mark at the buffer start; false without
  // a buffer.
  bool BeginRecord(char mark);
  // Appends the end mark and a NUL outside the window; the length or -1.
  int EndRecord();
  int MakeLogin(const char* prefix, unsigned int id);
  bool Append(const char* bytes, int length);
  bool SetMemberField(const char* member, size_t size);
  // The field's bytes [pos, end) and whether '^' ended it.
  bool ScanField(int pos, int* end);
  void Abandon();

  char m_szField[UDP_MD_STRING_TEXT_MAX + 1];
  bool m_bFailed;
};

#endif
