// The field records' describers, their descriptors and the member-wise copy.
// All descriptors are defined in this one file, in the order of
// QbnFields.def, so that they are built in that order at load.
#include "qbndata/QbnData.h"

#include <cstddef>
#include <type_traits>

#include "qbndata/QbnCodec.h"
#include "qbndata/QbnCopyRule.h"

// Each public twin has exactly the layout of its record, member by member,
// so a byte copy of the one is a valid value of the other.
#define QBN_TWIN_0(name) CQBN##name##Field
// Twin flag 1 checks the record against its public twin; flag 0 names the record itself, so its
// checks pass trivially.
#define QBN_TWIN_1(name) ZVKGlobal::CQuarnQbnc##name##Field
// One struct per record, closed by QBN_END, that holds only static_asserts. A twin that differs in
// size, alignment, member offset or member type stops the build.
#define QBN_RECORD(name, fid, comment, twin, copy)                                              \
  struct CLayoutCheckOf##name {                                                                 \
    typedef CQBN##name##Field R;                                                                \
    typedef QBN_TWIN_##twin(name) T;                                                            \
    static_assert(std::is_standard_layout<R>::value && std::is_trivially_copyable<R>::value,    \
                  "CQBN" #name "Field is not a plain structure");                               \
    static_assert(std::is_standard_layout<T>::value && std::is_trivially_copyable<T>::value,    \
                  "the twin of CQBN" #name "Field is not a plain structure");                   \
    static_assert(sizeof(R) == sizeof(T) && alignof(R) == alignof(T),                           \
                  "CQBN" #name "Field and its twin differ in size");
// The type comparison covers array lengths too, so char[8] against char[9] fails.
#define QBN_CHECK_MEMBER(m)                                                                     \
  static_assert(offsetof(R, m) == offsetof(T, m) && std::is_same<decltype(R::m), decltype(T::m)>::value, \
                "member " #m " differs from the twin's");
#define QBN_CHAR(m) QBN_CHECK_MEMBER(m)
#define QBN_TEXT(m, n) QBN_CHECK_MEMBER(m)
#define QBN_SHORT(m) QBN_CHECK_MEMBER(m)
#define QBN_INT(m) QBN_CHECK_MEMBER(m)
#define QBN_INT64(m) QBN_CHECK_MEMBER(m)
#define QBN_FLOAT(m) QBN_CHECK_MEMBER(m)
#define QBN_DOUBLE(m) QBN_CHECK_MEMBER(m)
#define QBN_SEQNO(m) QBN_CHECK_MEMBER(m)
#define QBN_END(name) };
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
#undef QBN_CHECK_MEMBER

// Describers: each appends its record's members in declaration order. The
// record it runs on serves only to take the members' offsets.
#define QBN_OFFSET(m) static_cast<int>(reinterpret_cast<char*>(&m) - reinterpret_cast<char*>(this))
// A member function, so that QBN_OFFSET can subtract this from each member's address.
#define QBN_RECORD(name, fid, comment, twin, copy) void CQBN##name##Field::DescribeMembers() {
// A single char is described as a char array of size 1, with the same type tag as texts.
#define QBN_CHAR(m) m_Describe.SetupMember(FT_CHAR_ARRAY, QBN_OFFSET(m), 1, #m);
#define QBN_TEXT(m, n) m_Describe.SetupMember(FT_CHAR_ARRAY, QBN_OFFSET(m), n, #m);
#define QBN_SHORT(m) m_Describe.SetupMember(FT_SHORT, QBN_OFFSET(m), 2, #m);
#define QBN_INT(m) m_Describe.SetupMember(FT_INT, QBN_OFFSET(m), 4, #m);
#define QBN_INT64(m) m_Describe.SetupMember(FT_INT64, QBN_OFFSET(m), 8, #m);
#define QBN_FLOAT(m) m_Describe.SetupMember(FT_FLOAT, QBN_OFFSET(m), 4, #m);
#define QBN_DOUBLE(m) m_Describe.SetupMember(FT_DOUBLE, QBN_OFFSET(m), 8, #m);
// Sequence numbers are stored like INT64 members but get their own type tag.
#define QBN_SEQNO(m) m_Describe.SetupMember(FT_SEQUENCE_NO, QBN_OFFSET(m), 8, #m);
// The record is left uninitialised; DescribeMembers takes only member addresses, never values.
// This free function is what each descriptor receives as its describer.
#define QBN_END(name)                    \
  }                                      \
  void DescribeMemberOfCQBN##name##Field() { \
    CQBN##name##Field record;            \
    record.DescribeMembers();            \
  }
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
#undef QBN_OFFSET

// The descriptors themselves, in declaration order, each with its record's
// compiled codec.
#define QBN_RECORD(name, fid, comment, twin, copy)                                                   \
  CFieldDescribe CQBN##name##Field::m_Describe(fid, sizeof(CQBN##name##Field), "CQBN" #name "Field", \
                                               comment, DescribeMemberOfCQBN##name##Field,           \
                                               &TQbnCodec<CQBN##name##Field>::Encode,                \
                                               &TQbnCodec<CQBN##name##Field>::Decode);
// Descriptors need only the record list, so the members expand to nothing.
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

#define QBN_RECORD(name, fid, comment, twin, copy) &CQBN##name##Field::m_Describe,
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
// Entries follow QbnFields.def, the same order in which the descriptors above are defined and so
// constructed.
CFieldDescribe* const g_QBNFieldDescribes[] = {
#include "qbndata/QbnFields.def"
};
#include "qbndata/QbnUndef.h"
const int g_nQBNFieldDescribeCount = static_cast<int>(sizeof(g_QBNFieldDescribes) / sizeof(g_QBNFieldDescribes[0]));

// A linear scan over the table. With two descriptors of one id the earlier one is found, and an
// unknown id gives nullptr.
const CFieldDescribe* FindFieldDescribe(unsigned int fieldId) {
  for (int i = 0; i < g_nQBNFieldDescribeCount; i++) {
    if (g_QBNFieldDescribes[i]->FieldID == fieldId) return g_QBNFieldDescribes[i];
  }
  return nullptr;
}

namespace {

// Non-template overloads win over the generic one, so char and double members take these rules.
inline void CopyMember(char& target, const char& source) { target = source; }

template <size_t N>
void CopyMember(char (&target)[N], const char (&source)[N]) {
  // For char[4] holding ABCD with no terminator, the copy keeps ABC and a zero.
  QbnCopyText(target, source);
}

// For example, 5e-10 becomes 0.0 while 2e-9 is kept.
inline void CopyMember(double& target, const double& source) { target = QbnCopyDouble(source); }

template <class T>
void CopyMember(T& target, const T& source) {
  // Shorts, ints, long longs and floats are copied unchanged; a tiny float is not zeroed.
  target = source;
}

// One copy template per record; only those of the copied records are used.
#define QBN_RECORD(name, fid, comment, twin, copy) \
  template <class S>                               \
  void CopyMembersOf##name(CQBN##name##Field* target, const S* source) {
// S is the record or its twin; members are matched by name, and the layout checks above keep the
// two in step.
#define QBN_COPY_MEMBER(m) CopyMember(target->m, source->m);
#define QBN_CHAR(m) QBN_COPY_MEMBER(m)
#define QBN_TEXT(m, n) QBN_COPY_MEMBER(m)
#define QBN_SHORT(m) QBN_COPY_MEMBER(m)
#define QBN_INT(m) QBN_COPY_MEMBER(m)
#define QBN_INT64(m) QBN_COPY_MEMBER(m)
#define QBN_FLOAT(m) QBN_COPY_MEMBER(m)
#define QBN_DOUBLE(m) QBN_COPY_MEMBER(m)
#define QBN_SEQNO(m) QBN_COPY_MEMBER(m)
#define QBN_END(name) }
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
#undef QBN_COPY_MEMBER

}  // namespace

// Copy flag 0 emits no function. Flag 1 emits the same-type overload and, when twin is also 1, a
// second one taking the public twin. Only these uses instantiate the CopyMembersOf templates.
#define QBN_RECORD(name, fid, comment, twin, copy)                                     \
  QBN_IF_##copy(void CopyRecord(CQBN##name##Field* target, const CQBN##name##Field* source) { \
    CopyMembersOf##name(target, source);                                               \
  } QBN_IF_##twin(void CopyRecord(CQBN##name##Field* target,                           \
                                  const ZVKGlobal::CQuarnQbnc##name##Field* source) {   \
    CopyMembersOf##name(target, source);                                               \
  }))
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"
