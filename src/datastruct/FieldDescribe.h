// Description of a field record: its members with type, place and size, and
// the conversion between the in-memory structure and the packed big-endian
// stream that is the body of a field on the wire.
#ifndef QBNC_DATASTRUCT_FIELDDESCRIBE_H
#define QBNC_DATASTRUCT_FIELDDESCRIBE_H

#include <cstring>

class CLogger;

// Member type codes.
enum {
  FT_CHAR_ARRAY = 0,  // char[N], copied as it is at full length
  FT_SHORT = 1,
  FT_INT = 2,
  FT_INT64 = 3,       // a scaled price
  FT_FLOAT = 4,
  FT_DOUBLE = 5,      // the largest double means "no value"
  FT_SEQUENCE_NO = 6  // an 8-byte sequence number, handled like FT_INT64
};
// Codes above this mark members that neither conversion touches.
constexpr int FT_LAST_CONVERTED = FT_SEQUENCE_NO;

constexpr int MAX_MEMBER_COUNT = 100;

struct TMemberDesc {
  int nType;
  int nStructOffset;
  int nStreamOffset;
  int nSize;
  char szName[60];
};

inline void ChangeEndianCopy2(char* destination, const char* source) {
  destination[0] = source[1];
  destination[1] = source[0];
}
inline void ChangeEndianCopy4(char* destination, const char* source) {
  destination[0] = source[3];
  destination[1] = source[2];
  destination[2] = source[1];
  destination[3] = source[0];
}
inline void ChangeEndianCopy8(char* destination, const char* source) {
  for (int i = 0; i < 8; i++) destination[i] = source[7 - i];
}

// A record's codec compiled from its member list; it must write exactly the
// bytes that the member table does.
typedef void (*TFieldEncoder)(const char* structure, char* stream);
typedef void (*TFieldDecoder)(char* structure, const char* stream);

// Decodes a body of length bytes, shorter than streamSize, from a copy with
// a zero tail, so nothing past the body is read; for stream sizes up to
// MAX_PADDED_STREAM_SIZE, the copy's room on the stack.
constexpr int MAX_PADDED_STREAM_SIZE = 4096;
void DecodeShortBody(TFieldDecoder decoder, char* structure, const char* stream, int length, int streamSize);

class CFieldDescribe {
 public:
  // Stores the id and size, copies name and comment, then calls describe(),
  // which adds the members with SetupMember. Without a compiled codec the
  // conversions run over the member table.
  CFieldDescribe(unsigned short fieldId, int structSize, const char* name, const char* comment,
                 void (*describe)(), TFieldEncoder encoder = nullptr, TFieldDecoder decoder = nullptr);
  ~CFieldDescribe() {}

  // Appends a member at the end of the stream.
  void SetupMember(int type, int structOffset, int size, const char* name);

  // stream must hold StreamSize bytes.
  void StructToStream(char* structure, char* stream) const {
    if (m_pEncoder != nullptr) {
      m_pEncoder(structure, stream);
    } else {
      StructToStreamByTable(structure, stream);
    }
  }
  // stream must hold StreamSize readable bytes; bytes of the structure that
  // no member covers keep what they held.
  void StreamToStruct(char* structure, const char* stream) const {
    if (m_pDecoder != nullptr) {
      m_pDecoder(structure, stream);
    } else {
      StreamToStructByTable(structure, stream);
    }
  }
  // Decodes a body of streamLength bytes. A body shorter than StreamSize is
  // read as if the missing tail were zero bytes, so nothing past the body is
  // read; a longer one is decoded from its first StreamSize bytes.
  void StreamToStruct(char* structure, const char* stream, int streamLength) const;

  // The same conversions over the member table alone: the reference that a
  // compiled codec is held to.
  void StructToStreamByTable(const char* structure, char* stream) const;
  void StreamToStructByTable(char* structure, const char* stream) const;
  bool HasCompiledCodec() const { return m_pEncoder != nullptr && m_pDecoder != nullptr; }

  unsigned short FieldID;
  // The members as written above; SetupMember is the only way to add one,
  // since it also keeps the conversion steps below in step with them.
  char Comment[102];
  int StructSize;
  int StreamSize;
  int MemberCount;
  char Name[100];
  TMemberDesc Members[MAX_MEMBER_COUNT];

 private:
  // The conversions run over these rather than over Members: neighbouring
  // text members become one copy and neighbouring numbers of one width one
  // run of byte swaps, so a record costs a few steps instead of a step per
  // member.
  struct TCodecStep {
    int kind;   // how to run it, derived from width and size
    int width;  // 0: copy `size` bytes; 2, 4 or 8: swap `size` numbers of that width
    int size;
    int structOffset;
    int streamOffset;
  };
  void AddStep(int width, int structOffset, int streamOffset, int size);
  template <bool kToStream>
  static void RunSteps(const TCodecStep* step, char* structure, char* stream);

  TCodecStep m_Steps[MAX_MEMBER_COUNT + 1];  // closed by an end step
  int m_nStepCount;
  TFieldEncoder m_pEncoder;
  TFieldDecoder m_pDecoder;
};

// Dumps a decoded structure through the logger at level 7.
void FIELD_DEBUG(char* structure, const CFieldDescribe* description, CLogger* logger);

#endif
