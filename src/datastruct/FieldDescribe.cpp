/*
 * Builds a list of conversion steps for each record description, alongside its member table, and
 * runs that list to move a record between native memory and its packed big-endian stream.
 * SetupMember records a member and passes its shape to AddStep, which either widens the previous
 * step or appends a new one ahead of a closing end step. RunSteps walks the list with one computed
 * jump per step. The three-argument StreamToStruct pads a short body with zeros before decoding
 * it, and FIELD_DEBUG prints a decoded structure member by member.
 */
#include "datastruct/FieldDescribe.h"

#include <cfloat>
#include <cstdint>
#include <vector>

#include "utility/Logger.h"

namespace {

// Copies at most capacity - 1 bytes and always terminates, so a long name is cut to fit.
void CopyName(char* destination, size_t capacity, const char* source) {
  size_t n = strnlen(source, capacity - 1);
  memcpy(destination, source, n);
  destination[n] = '\0';
}

// Byte width of a number member. Text and every unconverted type code give -1, and a member with a
// -1 width gets no step.
inline int SwapWidth(int type) {
  switch (type) {
    case FT_SHORT: return 2;
    case FT_INT:
    case FT_FLOAT: return 4;
    case FT_INT64:
    case FT_DOUBLE:
    case FT_SEQUENCE_NO: return 8;
    default: return -1;
  }
}

// Step kinds, fixed when the step is built so that running one is a single
// jump to code that knows its shape.
enum {
  STEP_END,
  STEP_COPY_LONG,  // 16 bytes and more
  STEP_COPY_8,     // 8 to 15
  STEP_COPY_4,     // 4 to 7
  STEP_COPY_2,     // 2 or 3
  STEP_COPY_1,
  STEP_SWAP_2,
  STEP_SWAP_4,
  STEP_SWAP_8,
  STEP_RUN_2,
  STEP_RUN_4,
  STEP_RUN_8,
};

// For copies, size counts bytes; for swaps, it counts numbers, and a single number gets its own
// kind. Size 10 at width 0 is STEP_COPY_8, and three ints are STEP_RUN_4.
int StepKind(int width, int size) {
  switch (width) {
    case 0: return size >= 16 ? STEP_COPY_LONG : size >= 8 ? STEP_COPY_8 : size >= 4 ? STEP_COPY_4 : size >= 2 ? STEP_COPY_2 : STEP_COPY_1;
    case 2: return size == 1 ? STEP_SWAP_2 : STEP_RUN_2;
    case 4: return size == 1 ? STEP_SWAP_4 : STEP_RUN_4;
    default: return size == 1 ? STEP_SWAP_8 : STEP_RUN_8;
  }
}

// Both halves are loaded before either is stored. For sizeof(T) <= n < 2 * sizeof(T) they cover
// all n bytes: n = 10 with 8-byte halves copies bytes 0 to 7 and then 2 to 9.
template <class T>
inline void CopyPair(char* to, const char* from, int n) {
  T a, b;
  memcpy(&a, from, sizeof(T));
  memcpy(&b, from + n - sizeof(T), sizeof(T));
  memcpy(to, &a, sizeof(T));
  memcpy(to + n - sizeof(T), &b, sizeof(T));
}

}  // namespace

CFieldDescribe::CFieldDescribe(unsigned short fieldId, int structSize, const char* name,
                               const char* comment, void (*describe)(), TFieldEncoder encoder,
                               TFieldDecoder decoder)
    : FieldID(fieldId),
      StructSize(structSize),
      StreamSize(0),
      MemberCount(0),
      m_nStepCount(0),
      m_pEncoder(encoder),
      m_pDecoder(decoder) {
  // The end step is in place from the start, so a description with no members converts nothing.
  m_Steps[0] = TCodecStep{STEP_END, 0, 0, 0, 0};
  CopyName(Name, sizeof(Name), name);
  CopyName(Comment, sizeof(Comment), comment);
  // Called last, so members added during it start at stream offset 0 with an empty step list.
  if (describe != nullptr) describe();
}

void CFieldDescribe::SetupMember(int type, int structOffset, int size, const char* name) {
  TMemberDesc& m = Members[MemberCount];
  m.nType = type;
  m.nStructOffset = structOffset;
  m.nStreamOffset = StreamSize;
  m.nSize = size;
  CopyName(m.szName, sizeof(m.szName), name);
  if (type == FT_CHAR_ARRAY) {
    if (size > 0) AddStep(0, structOffset, StreamSize, size);
  } else if (SwapWidth(type) > 0) {
    AddStep(SwapWidth(type), structOffset, StreamSize, 1);
  }
  // Members are packed one after another in the stream, whatever gaps lie between them in the
  // structure.
  StreamSize += size;
  MemberCount++;
}

void CFieldDescribe::AddStep(int width, int structOffset, int streamOffset, int size) {
  if (m_nStepCount > 0) {
    TCodecStep& last = m_Steps[m_nStepCount - 1];
    int bytes = last.width == 0 ? last.size : last.size * last.width;
    // A merge needs the same width and contiguity on both sides. Ints at struct offsets 0 and 4
    // and stream offsets 0 and 4 become one step of two numbers, but structure padding before the
    // second int keeps them apart.
    if (last.width == width && last.structOffset + bytes == structOffset && last.streamOffset + bytes == streamOffset) {
      last.size += size;
      last.kind = StepKind(width, last.size);
      return;
    }
  }
  m_Steps[m_nStepCount++] = TCodecStep{StepKind(width, size), width, size, structOffset, streamOffset};
  // The end step is rewritten after every append. m_Steps has one slot beyond the member limit for
  // it, since each member adds at most one step.
  m_Steps[m_nStepCount] = TCodecStep{STEP_END, 0, 0, 0, 0};
}

namespace {

template <class T, T (*Swap)(T)>
inline void SwapOne(char* to, const char* from) {
  T v;
  memcpy(&v, from, sizeof(T));
  v = Swap(v);
  memcpy(to, &v, sizeof(T));
}
inline uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t Swap64(uint64_t v) { return __builtin_bswap64(v); }

}  // namespace

// Threaded dispatch: every step ends in its own jump to the next, which the
// branch predictor follows far better than one shared switch.
template <bool kToStream>
void CFieldDescribe::RunSteps(const TCodecStep* step, char* structure, char* stream) {
  // The kind is used directly as the index, so the order of this table must match the step kind
  // enum.
  static void* const kHandlers[] = {&&end,    &&copyLong, &&copy8,  &&copy4,  &&copy2, &&copy1,
                                    &&swap2, &&swap4,    &&swap8,  &&run2,   &&run4,  &&run8};
  char* from;
  char* to;
// Byte swapping is its own inverse, so the same handlers serve both directions and only the source
// and target pointers change.
#define QBNC_NEXT_STEP()                                                              \
  from = kToStream ? structure + step->structOffset : stream + step->streamOffset; \
  to = kToStream ? stream + step->streamOffset : structure + step->structOffset;   \
  goto* kHandlers[step->kind]
#define QBNC_STEP_DONE() \
  ++step;                \
  QBNC_NEXT_STEP()

  QBNC_NEXT_STEP();
copyLong:
  // 16-byte chunks and an overlapping last chunk: text members are short,
  // and a library call per copy would cost more than the copy.
  for (int k = 0; k + 16 < step->size; k += 16) memcpy(to + k, from + k, 16);
  // Size 20 copies bytes 0 to 15 in the loop and then 4 to 19. Size exactly 16 skips the loop, and
  // this one chunk copies everything.
  memcpy(to + step->size - 16, from + step->size - 16, 16);
  QBNC_STEP_DONE();
copy8:
  CopyPair<uint64_t>(to, from, step->size);
  QBNC_STEP_DONE();
copy4:
  CopyPair<uint32_t>(to, from, step->size);
  QBNC_STEP_DONE();
copy2:
  CopyPair<uint16_t>(to, from, step->size);
  QBNC_STEP_DONE();
copy1:
  *to = *from;
  QBNC_STEP_DONE();
swap2:
  SwapOne<uint16_t, Swap16>(to, from);
  QBNC_STEP_DONE();
swap4:
  SwapOne<uint32_t, Swap32>(to, from);
  QBNC_STEP_DONE();
swap8:
  SwapOne<uint64_t, Swap64>(to, from);
  QBNC_STEP_DONE();
run2:
  for (int k = 0; k < step->size; k++) SwapOne<uint16_t, Swap16>(to + 2 * k, from + 2 * k);
  QBNC_STEP_DONE();
run4:
  for (int k = 0; k < step->size; k++) SwapOne<uint32_t, Swap32>(to + 4 * k, from + 4 * k);
  QBNC_STEP_DONE();
run8:
  for (int k = 0; k < step->size; k++) SwapOne<uint64_t, Swap64>(to + 8 * k, from + 8 * k);
  QBNC_STEP_DONE();
end:
  return;
#undef QBNC_STEP_DONE
#undef QBNC_NEXT_STEP
}

void CFieldDescribe::StructToStreamByTable(const char* structure, char* stream) const {
  // The steps only read from the structure in this direction.
  RunSteps<true>(m_Steps, const_cast<char*>(structure), stream);
}

void CFieldDescribe::StreamToStructByTable(char* structure, const char* stream) const {
  // The steps only read from the stream in this direction.
  RunSteps<false>(m_Steps, structure, const_cast<char*>(stream));
}

// streamSize must be at most MAX_PADDED_STREAM_SIZE and above length. A negative length is taken
// as 0 and gives an all-zero body.
void DecodeShortBody(TFieldDecoder decoder, char* structure, const char* stream, int length, int streamSize) {
  char padded[MAX_PADDED_STREAM_SIZE];
  int present = length > 0 ? length : 0;
  if (present > 0) memcpy(padded, stream, present);
  memset(padded + present, 0, streamSize - present);
  decoder(structure, padded);
}

void CFieldDescribe::StreamToStruct(char* structure, const char* stream, int streamLength) const {
  // The body is at least as long as the record, so its first StreamSize bytes are decoded in place
  // and any extra bytes are ignored.
  if (streamLength >= StreamSize) {
    StreamToStruct(structure, stream);
    return;
  }
  if (m_pDecoder != nullptr && StreamSize <= MAX_PADDED_STREAM_SIZE) {
    DecodeShortBody(m_pDecoder, structure, stream, streamLength, StreamSize);
    return;
  }
  // A short body: decode a zero-padded copy of it. Records are far below the
  // stack buffer's size; a larger description pays for a heap copy.
  char local[MAX_PADDED_STREAM_SIZE];
  std::vector<char> heap;
  char* padded = local;
  // Above 4096 bytes the padded copy moves to the heap. The two-argument StreamToStruct then uses
  // the compiled decoder if there is one, otherwise the step table.
  if (StreamSize > static_cast<int>(sizeof(local))) {
    heap.resize(StreamSize);
    padded = heap.data();
  }
  // With StreamSize 12 and a 5-byte body, 5 bytes are copied and 7 zeroed, so members lying past
  // the body decode as zero.
  int present = streamLength > 0 ? streamLength : 0;
  if (present > 0) memcpy(padded, stream, present);
  memset(padded + present, 0, StreamSize - present);
  StreamToStruct(structure, padded);
}

// Values are read with memcpy because a member can sit at any offset. The structure must already
// be in native byte order, as StreamToStruct leaves it.
void FIELD_DEBUG(char* structure, const CFieldDescribe* description, CLogger* logger) {
  logger->output(7, "\tFIELD [%s] START\n", description->Name);
  for (int i = 0; i < description->MemberCount; i++) {
    const TMemberDesc& m = description->Members[i];
    const char* p = structure + m.nStructOffset;
    logger->output(7, "\t\t\t[%s][%d]", m.szName, m.nType);
    switch (m.nType) {
      case FT_CHAR_ARRAY:
        // A one-byte array is printed as a number, not as a character.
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
        // DBL_MAX, the no-value marker, prints as empty brackets.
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
