#include "datastruct/FieldDescribe.h"

#include <cfloat>

#include "utility/Logger.h"

namespace {

void CopyName(char* destination, size_t capacity, const char* source) {
  size_t n = strnlen(source, capacity - 1);
  memcpy(destination, source, n);
  destination[n] = '\0';
}

// The stream size of one member; 0 for codes that are not converted.
inline int ConvertedSize(const TMemberDesc& m) {
  switch (m.nType) {
    case FT_CHAR_ARRAY: return m.nSize;
    case FT_SHORT: return 2;
    case FT_INT:
    case FT_FLOAT: return 4;
    case FT_INT64:
    case FT_DOUBLE:
    case FT_SEQUENCE_NO: return 8;
    default: return 0;
  }
}

// Encoding and decoding are the same move: copy text, reverse numbers.
inline void ConvertMember(const TMemberDesc& m, char* target, const char* source) {
  switch (m.nType) {
    case FT_CHAR_ARRAY: memcpy(target, source, m.nSize); break;
    case FT_SHORT: ChangeEndianCopy2(target, source); break;
    case FT_INT:
    case FT_FLOAT: ChangeEndianCopy4(target, source); break;
    case FT_INT64:
    case FT_DOUBLE:
    case FT_SEQUENCE_NO: ChangeEndianCopy8(target, source); break;
    default: break;
  }
}

}  // namespace

CFieldDescribe::CFieldDescribe(unsigned short fieldId, int structSize, const char* name,
                               const char* comment, void (*describe)())
    : FieldID(fieldId), StructSize(structSize), StreamSize(0), MemberCount(0) {
  CopyName(Name, sizeof(Name), name);
  CopyName(Comment, sizeof(Comment), comment);
  memset(Members, 0, sizeof(Members));
  if (describe != nullptr) describe();
}

void CFieldDescribe::SetupMember(int type, int structOffset, int size, const char* name) {
  TMemberDesc& m = Members[MemberCount];
  m.nType = type;
  m.nStructOffset = structOffset;
  m.nStreamOffset = StreamSize;
  m.nSize = size;
  CopyName(m.szName, sizeof(m.szName), name);
  StreamSize += size;
  MemberCount++;
}

void CFieldDescribe::StructToStream(char* structure, char* stream) const {
  for (int i = 0; i < MemberCount; i++) {
    const TMemberDesc& m = Members[i];
    ConvertMember(m, stream + m.nStreamOffset, structure + m.nStructOffset);
  }
}

void CFieldDescribe::StreamToStruct(char* structure, const char* stream) const {
  for (int i = 0; i < MemberCount; i++) {
    const TMemberDesc& m = Members[i];
    ConvertMember(m, structure + m.nStructOffset, stream + m.nStreamOffset);
  }
}

void CFieldDescribe::StreamToStruct(char* structure, const char* stream, int streamLength) const {
  if (streamLength >= StreamSize) {
    StreamToStruct(structure, stream);
    return;
  }
  if (streamLength < 0) streamLength = 0;
  for (int i = 0; i < MemberCount; i++) {
    const TMemberDesc& m = Members[i];
    int size = ConvertedSize(m);
    if (size == 0) continue;
    const char* source = stream + m.nStreamOffset;
    if (m.nStreamOffset + size <= streamLength) {
      ConvertMember(m, structure + m.nStructOffset, source);
      continue;
    }
    // The member is cut by the end of the body: decode it from a zero-padded
    // copy of what is there.
    char padded[8];
    char* target = structure + m.nStructOffset;
    int present = streamLength > m.nStreamOffset ? streamLength - m.nStreamOffset : 0;
    if (m.nType == FT_CHAR_ARRAY) {
      memcpy(target, source, present);
      memset(target + present, 0, size - present);
    } else {
      memset(padded, 0, sizeof(padded));
      memcpy(padded, source, present);
      ConvertMember(m, target, padded);
    }
  }
}

void FIELD_DEBUG(char* structure, const CFieldDescribe* description, CLogger* logger) {
  logger->output(7, "\tFIELD [%s] START\n", description->Name);
  for (int i = 0; i < description->MemberCount; i++) {
    const TMemberDesc& m = description->Members[i];
    const char* p = structure + m.nStructOffset;
    logger->output(7, "\t\t\t[%s][%d]", m.szName, m.nType);
    switch (m.nType) {
      case FT_CHAR_ARRAY:
        if (m.nSize == 1) {
          logger->output(7, "[%d]\n", static_cast<unsigned char>(*p));
        } else {
          // Arrays that fill their width carry no terminator.
          logger->output(7, "[%.*s]\n", m.nSize, p);
        }
        break;
      case FT_SHORT: {
        unsigned short v;
        memcpy(&v, p, sizeof(v));
        logger->output(7, "[%d]\n", v);
        break;
      }
      case FT_INT: {
        int v;
        memcpy(&v, p, sizeof(v));
        logger->output(7, "[%d]\n", v);
        break;
      }
      case FT_FLOAT: {
        float v;
        memcpy(&v, p, sizeof(v));
        logger->output(7, "[%f]\n", v);
        break;
      }
      case FT_DOUBLE: {
        double v;
        memcpy(&v, p, sizeof(v));
        if (v == DBL_MAX) {
          logger->output(7, "[]\n");
        } else {
          logger->output(7, "[%lf]\n", v);
        }
        break;
      }
      default:
        // 64-bit members print nothing more: the next output continues the line.
        break;
    }
  }
  logger->output(7, "\tFIELD [%s] END\n", description->Name);
}
