/*
 * Reads and writes the header's market-data text records inside a CPackage window. Readers walk a
 * position index through the window one field per call, using ScanField to find each field's end
 * and keeping the last string in m_szField. Writers start with BeginRecord, add fields through
 * Append, and finish with EndRecord, which writes '~' or empties the window. A field that does not
 * fit or is refused sets the sticky m_bFailed, so the make functions need not check each field's
 * result.
 */
#include "udpmdprotocol/UdpMDPackage.h"

#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "qbndata/QbnData.h"

namespace {

const char kDepthMark = '`';
const char kForQuoteMark = '#';
const char kSeparator = '^';
const char kEndMark = '~';
// A field starting with this byte has no value: writers put it for NaN or any double at or above
// DBL_MAX, and readers return INT64_MAX or DBL_MAX for it.
const unsigned char kNoValue = 0xFF;
// Both login prefixes begin with the depth mark '`', and each is kLoginPrefixLength (11)
// characters long.
const char* const kLoginPrefix = "`0x00003000";
const char* const kRspLoginPrefix = "`0x00003001";
const int kLoginPrefixLength = 11;

// The numbers of the records are written and read the same way whatever
// locale the application has set.
locale_t CLocale() {
  // Made once, on the first call; C++ makes this initialization thread-safe.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Copies at most size-1 characters and terminates.
void CopyText(char* member, int size, const char* text) {
  // Example: size 9 copies at most 8 characters, so a 12-character text keeps its first 8.
  size_t length = strnlen(text, static_cast<size_t>(size - 1));
  memcpy(member, text, length);
  member[length] = '\0';
}

}  // namespace

CUdpMDPackage::CUdpMDPackage() : m_bFailed(false) { m_szField[0] = '\0'; }

CUdpMDPackage::~CUdpMDPackage() {}

CUdpMDPackage* CUdpMDPackage::CreatePackage(int reserve) {
  CUdpMDPackage* package = new CUdpMDPackage;
  package->ConstructAllocate(UDP_MD_PACKAGE_SIZE, reserve);
  return package;
}

int CUdpMDPackage::GetActiveID() { return 2; }

// The whole window counts as one valid package.
int CUdpMDPackage::ValidPackage() { return Length(); }

int CUdpMDPackage::MakePackage() { return 0; }

unsigned int CUdpMDPackage::GetTID() {
  int length = Length();
  const char* p = Address();
  if (length <= 0 || p == nullptr) return 0;
  // The login prefixes are tested before the first byte alone, because they start with the depth
  // mark and would otherwise read as depth data.
  if (length >= kLoginPrefixLength) {
    if (memcmp(p, kLoginPrefix, kLoginPrefixLength) == 0) return UDP_MD_TID_USER_LOGIN;
    if (memcmp(p, kRspLoginPrefix, kLoginPrefixLength) == 0) return UDP_MD_TID_RSP_USER_LOGIN;
  }
  if (p[0] == kDepthMark) return UDP_MD_TID_DEPTH_MARKET_DATA;
  if (p[0] == kForQuoteMark) return UDP_MD_TID_FOR_QUOTE_RSP;
  return 0;
}

unsigned int CUdpMDPackage::GetTCPSessionID() {
  if (GetTID() != UDP_MD_TID_USER_LOGIN) return 0;
  char text[UDP_MD_NUMBER_TEXT_MAX + 1];
  // GetTID has already required at least 11 bytes, so available is never negative. Example:
  // "`0x0000300042~" leaves 3 bytes, "42~", and strtol stops at '~', giving 42.
  int available = Length() - kLoginPrefixLength;
  int n = available < UDP_MD_NUMBER_TEXT_MAX ? available : UDP_MD_NUMBER_TEXT_MAX;
  memcpy(text, Address() + kLoginPrefixLength, static_cast<size_t>(n));
  text[n] = '\0';
  return static_cast<unsigned int>(strtol(text, nullptr, 10));
}

bool CUdpMDPackage::HasEndMark() {
  int length = Length();
  // The search starts after the first byte, the record mark, and accepts a '~' anywhere later in
  // the window, not only at its end.
  return length > 1 && memchr(Address() + 1, kEndMark, static_cast<size_t>(length - 1)) != nullptr;
}

// Reading.

bool CUdpMDPackage::ScanField(int pos, int* end) {
  int length = Length();
  const char* p = Address();
  int i = pos;
  while (i < length && p[i] != kSeparator && p[i] != kEndMark && p[i] != '\0') i++;
  *end = i;
  // True only when '^' ended the field; '~', a NUL or the window's end makes it a cut field.
  // Example: window "`5^IF^" with pos 1 gives end 2 and true.
  return i < length && p[i] == kSeparator;
}

const char* CUdpMDPackage::getFieldAsString(int& pos) {
  m_szField[0] = '\0';
  // A position outside the window reads as empty and leaves pos where it is.
  if (pos < 0 || pos >= Length()) return m_szField;
  int end;
  if (!ScanField(pos, &end)) {
    pos = end;
    return m_szField;
  }
  int n = end - pos;
  // Longer texts are cut to 511 characters, but pos still moves past the whole field.
  if (n > UDP_MD_STRING_TEXT_MAX) n = UDP_MD_STRING_TEXT_MAX;
  memcpy(m_szField, Address() + pos, static_cast<size_t>(n));
  m_szField[n] = '\0';
  pos = end + 1;
  return m_szField;
}

int64_t CUdpMDPackage::getFieldAsLong(int& pos) {
  int length = Length();
  if (pos < 0 || pos >= length) return 0;
  if (static_cast<unsigned char>(Address()[pos]) == kNoValue) {
    // The separator is taken unexamined, but never beyond the record.
    pos = pos + 2 <= length ? pos + 2 : length;
    return INT64_MAX;
  }
  int end;
  if (!ScanField(pos, &end)) {
    pos = end;
    return 0;
  }
  int n = end - pos;
  int start = pos;
  // pos moves past the field before the length test, so an overlong number reads as 0 without
  // shifting the fields after it.
  pos = end + 1;
  // A longer text is no number of the records.
  if (n > UDP_MD_NUMBER_TEXT_MAX) return 0;
  char text[UDP_MD_NUMBER_TEXT_MAX + 1];
  memcpy(text, Address() + start, static_cast<size_t>(n));
  text[n] = '\0';
  // A text with no leading digits gives 0 from strtoll.
  return static_cast<int64_t>(strtoll(text, nullptr, 10));
}

double CUdpMDPackage::getFieldAsDouble(int& pos) {
  int length = Length();
  if (pos < 0 || pos >= length) return 0.0;
  if (static_cast<unsigned char>(Address()[pos]) == kNoValue) {
    pos = pos + 2 <= length ? pos + 2 : length;
    return DBL_MAX;
  }
  int end;
  if (!ScanField(pos, &end)) {
    pos = end;
    return 0.0;
  }
  int n = end - pos;
  int start = pos;
  pos = end + 1;
  if (n > UDP_MD_NUMBER_TEXT_MAX) return 0.0;
  char text[UDP_MD_NUMBER_TEXT_MAX + 1];
  memcpy(text, Address() + start, static_cast<size_t>(n));
  text[n] = '\0';
  // Parsed in the C locale, so '.' is the decimal point whatever locale the application has set.
  return strtod_l(text, nullptr, CLocale());
}

int CUdpMDPackage::getMarketData(unsigned int& number, CQBNDepthMarketDataField* record) {
  if (!HasEndMark()) return -1;
  // Position 1 skips the record mark; the reads below must come in the same order as the fields
  // makeMarketData writes.
  int pos = 1;
  number = static_cast<unsigned int>(getFieldAsLong(pos));
  CopyText(record->InstrumentID, 31, getFieldAsString(pos));
  record->LastPrice = getFieldAsDouble(pos);
  record->PreSettlementPrice = getFieldAsDouble(pos);
  record->PreClosePrice = getFieldAsDouble(pos);
  record->PreOpenInterest = getFieldAsDouble(pos);
  record->OpenPrice = getFieldAsDouble(pos);
  record->HighestPrice = getFieldAsDouble(pos);
  record->LowestPrice = getFieldAsDouble(pos);
  record->Volume = static_cast<int>(getFieldAsLong(pos));
  record->Turnover = getFieldAsDouble(pos);
  record->OpenInterest = getFieldAsDouble(pos);
  record->ClosePrice = getFieldAsDouble(pos);
  record->SettlementPrice = getFieldAsDouble(pos);
  CopyText(record->UpdateTime, 9, getFieldAsString(pos));
  record->UpdateMillisec = static_cast<int>(getFieldAsLong(pos));
  record->BidPrice1 = getFieldAsDouble(pos);
  record->BidVolume1 = static_cast<int>(getFieldAsLong(pos));
  record->AskPrice1 = getFieldAsDouble(pos);
  record->AskVolume1 = static_cast<int>(getFieldAsLong(pos));
  CopyText(record->ExchangeID, 9, getFieldAsString(pos));
  record->UpperLimitPrice = getFieldAsDouble(pos);
  record->LowerLimitPrice = getFieldAsDouble(pos);
  record->PreDelta = getFieldAsDouble(pos);
  record->CurrDelta = getFieldAsDouble(pos);
  CopyText(record->ActionDay, 9, getFieldAsString(pos));
  return 0;
}

int CUdpMDPackage::getForQuoteRsp(CQBNForQuoteRspField* record) {
  if (!HasEndMark()) return -1;
  // Position 1 skips the '#' mark; the six texts are read in the order makeForQuoteRsp writes
  // them.
  int pos = 1;
  CopyText(record->TradingDay, 9, getFieldAsString(pos));
  CopyText(record->InstrumentID, 31, getFieldAsString(pos));
  CopyText(record->ForQuoteSysID, 21, getFieldAsString(pos));
  CopyText(record->ForQuoteTime, 9, getFieldAsString(pos));
  CopyText(record->ActionDay, 9, getFieldAsString(pos));
  CopyText(record->ExchangeID, 9, getFieldAsString(pos));
  return 0;
}

// Writing.

bool CUdpMDPackage::BeginRecord(char mark) {
  CPackageBuffer* buffer = GetPackageBuffer();
  // A buffer shorter than 3 bytes has no room for a mark, '~' and the NUL. The flag is set afresh
  // here, so each record starts unfailed.
  m_bFailed = buffer == nullptr || buffer->Length() < 3;
  if (m_bFailed) return false;
  // The window restarts empty at the buffer's first byte, which drops any earlier record.
  SetData(buffer->Data(), 0);
  // A NUL mark writes no mark byte; the login records carry theirs at the start of the prefix.
  return mark == '\0' || Append(&mark, 1);
}

bool CUdpMDPackage::Append(const char* bytes, int length) {
  if (m_bFailed) return false;
  CPackageBuffer* buffer = GetPackageBuffer();
  // Room stays for the end mark and the NUL behind it.
  char* limit = buffer->Data() + buffer->Length() - 2;
  // Example: a 1024-byte buffer takes at most 1022 bytes of record, leaving bytes 1022 and 1023
  // for '~' and the NUL.
  if (length > limit - GetTail()) {
    // The flag stays set until the next BeginRecord, so every later Append refuses too.
    m_bFailed = true;
    return false;
  }
  memcpy(GetTail(), bytes, static_cast<size_t>(length));
  // The bytes were copied to the window's tail, so the window grows by their count.
  SetData(Address(), Length() + length);
  return true;
}

void CUdpMDPackage::Abandon() {
  CPackageBuffer* buffer = GetPackageBuffer();
  // Empties the window so a half-built record is never sent.
  if (buffer != nullptr) SetData(buffer->Data(), 0);
}

int CUdpMDPackage::EndRecord() {
  // Append keeps two bytes free for these.
  if (m_bFailed) {
    Abandon();
    return -1;
  }
  char* tail = GetTail();
  tail[0] = kEndMark;
  tail[1] = '\0';
  // Only '~' joins the window; the NUL stays outside it. Example: a 1022-byte record becomes 1023
  // long.
  SetData(Address(), Length() + 1);
  return Length();
}

bool CUdpMDPackage::setLongField(const unsigned int& value) {
  char text[24];
  // Example: 42 is written as "42^", 3 bytes.
  int n = snprintf(text, sizeof(text), "%d%c", static_cast<int>(value), kSeparator);
  return Append(text, n);
}

bool CUdpMDPackage::setDoubleField(const double& value) {
  // NaN and values at or above DBL_MAX become the no-value byte and its separator, which
  // getFieldAsDouble reads back as DBL_MAX.
  if (std::isnan(value) || value >= DBL_MAX) {
    const char text[2] = {static_cast<char>(kNoValue), kSeparator};
    return Append(text, 2);
  }
  char text[UDP_MD_NUMBER_TEXT_MAX + 2];
  // The thread's locale is switched to C only for this snprintf, so the decimal point is '.', and
  // is then restored.
  locale_t previous = uselocale(CLocale());
  // Example: 1234.5 gives "1234.500", 8 characters, and the field takes 9 bytes with its '^'.
  int n = snprintf(text, sizeof(text), "%.3f", value);
  uselocale(previous);
  // n counts the full text even when snprintf cut it, so a value that needs more than 63
  // characters is refused rather than sent cut.
  if (n < 0 || n > UDP_MD_NUMBER_TEXT_MAX) {
    m_bFailed = true;
    return false;
  }
  // text holds 65 bytes, so position n, at most 63, is within it.
  text[n] = kSeparator;
  return Append(text, n + 1);
}

bool CUdpMDPackage::setStringField(const char* text) {
  // A null text is written as an empty field.
  if (text == nullptr) text = "";
  size_t length = strlen(text);
  // Such a byte would end the field early and shift every later one.
  if (strpbrk(text, "^~") != nullptr) {
    m_bFailed = true;
    return false;
  }
  if (!Append(text, static_cast<int>(length))) return false;
  return Append(&kSeparator, 1);
}

bool CUdpMDPackage::SetMemberField(const char* member, size_t size) {
  // A member filled to its last byte has no terminator of its own.
  char text[UDP_MD_STRING_TEXT_MAX + 1];
  // Members longer than 511 bytes are cut to that length.
  if (size > UDP_MD_STRING_TEXT_MAX) size = UDP_MD_STRING_TEXT_MAX;
  size_t length = strnlen(member, size);
  memcpy(text, member, length);
  text[length] = '\0';
  return setStringField(text);
}

int CUdpMDPackage::MakeLogin(const char* prefix, unsigned int id) {
  if (!BeginRecord('\0')) return -1;
  char text[40];
  int n = snprintf(text, sizeof(text), "%s%d", prefix, static_cast<int>(id));
  // The result is not checked, because a refused Append sets m_bFailed and EndRecord then returns
  // -1. Example: id 42 gives "`0x0000300042", and with '~' a length of 14.
  Append(text, n);
  return EndRecord();
}

int CUdpMDPackage::makeUserLogin(const unsigned int& tcpSessionID) { return MakeLogin(kLoginPrefix, tcpSessionID); }

int CUdpMDPackage::makeRspUserLogin(const unsigned int& tcpSessionID) {
  return MakeLogin(kRspLoginPrefix, tcpSessionID);
}

int CUdpMDPackage::makeMarketData(const unsigned int& number, CQBNDepthMarketDataField* r) {
  if (!BeginRecord(kDepthMark)) return -1;
  // Field results are not checked; the sticky m_bFailed makes EndRecord reject the whole record if
  // any field was refused.
  setLongField(number);
  SetMemberField(r->InstrumentID, sizeof(r->InstrumentID));
  setDoubleField(r->LastPrice);
  setDoubleField(r->PreSettlementPrice);
  setDoubleField(r->PreClosePrice);
  setDoubleField(r->PreOpenInterest);
  setDoubleField(r->OpenPrice);
  setDoubleField(r->HighestPrice);
  setDoubleField(r->LowestPrice);
  setLongField(static_cast<unsigned int>(r->Volume));
  setDoubleField(r->Turnover);
  setDoubleField(r->OpenInterest);
  setDoubleField(r->ClosePrice);
  setDoubleField(r->SettlementPrice);
  SetMemberField(r->UpdateTime, sizeof(r->UpdateTime));
  setLongField(static_cast<unsigned int>(r->UpdateMillisec));
  setDoubleField(r->BidPrice1);
  setLongField(static_cast<unsigned int>(r->BidVolume1));
  setDoubleField(r->AskPrice1);
  setLongField(static_cast<unsigned int>(r->AskVolume1));
  SetMemberField(r->ExchangeID, sizeof(r->ExchangeID));
  setDoubleField(r->UpperLimitPrice);
  setDoubleField(r->LowerLimitPrice);
  setDoubleField(r->PreDelta);
  setDoubleField(r->CurrDelta);
  SetMemberField(r->ActionDay, sizeof(r->ActionDay));
  return EndRecord();
}

int CUdpMDPackage::makeForQuoteRsp(CQBNForQuoteRspField* r) {
  if (!BeginRecord(kForQuoteMark)) return -1;
  // The six texts go in the order getForQuoteRsp reads them.
  SetMemberField(r->TradingDay, sizeof(r->TradingDay));
  SetMemberField(r->InstrumentID, sizeof(r->InstrumentID));
  SetMemberField(r->ForQuoteSysID, sizeof(r->ForQuoteSysID));
  SetMemberField(r->ForQuoteTime, sizeof(r->ForQuoteTime));
  SetMemberField(r->ActionDay, sizeof(r->ActionDay));
  SetMemberField(r->ExchangeID, sizeof(r->ExchangeID));
  return EndRecord();
}
