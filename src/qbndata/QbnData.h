// The field records: one plain structure CQBN<Name>Field per record of
// QbnFields.def, with its descriptor m_Describe, built at load in the order of
// that file, and the describer that fills it.
#ifndef QBNC_QBNDATA_QBNDATA_H
#define QBNC_QBNDATA_QBNDATA_H

#include "QuarnQbncUserApiStruct.h"
#include "datastruct/FieldDescribe.h"

// Choosing by a 0/1 flag of the data.
#define QBN_IF_0(...)
#define QBN_IF_1(...) __VA_ARGS__

// Records carry their field id as a constant as well, so that static tables
// can name it before the descriptors are built.
#define QBN_RECORD(name, fid, comment, twin, copy) \
  struct CQBN##name##Field {                        \
    enum { FIELD_ID = fid };                        \
    static CFieldDescribe m_Describe;               \
    void DescribeMembers();
#define QBN_CHAR(m) char m;
#define QBN_TEXT(m, n) char m[n];
#define QBN_SHORT(m) short m;
#define QBN_INT(m) int m;
#define QBN_INT64(m) long long m;
#define QBN_FLOAT(m) float m;
#define QBN_DOUBLE(m) double m;
#define QBN_SEQNO(m) long long m;
#define QBN_END(name) \
  };                  \
  void DescribeMemberOfCQBN##name##Field();
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

// The member-wise copy of a whole record, for the records that the library
// copies as a whole (the market-data caches and the subscriptions): a text of
// N > 1 bytes keeps at most N-1 characters and is terminated, a double
// strictly between -1e-9 and 1e-9 becomes 0.0, everything else is copied as
// it is. The source is a record of the same type or its public twin.
#define QBN_RECORD(name, fid, comment, twin, copy)                                         \
  QBN_IF_##copy(void CopyRecord(CQBN##name##Field* target, const CQBN##name##Field* source); \
                QBN_IF_##twin(void CopyRecord(CQBN##name##Field* target,                   \
                                              const ZVKGlobal::CQuarnQbnc##name##Field* source);))
#define QBN_END(name)
#include "qbndata/QbnNoMembers.h"
#include "qbndata/QbnFields.def"
#include "qbndata/QbnUndef.h"

// Every descriptor, in the order in which they are built.
extern CFieldDescribe* const g_QBNFieldDescribes[];
extern const int g_nQBNFieldDescribeCount;

// The descriptor of a field id, or NULL.
const CFieldDescribe* FindFieldDescribe(unsigned int fieldId);

#endif
