// A record with one member of every type code, alignment gaps, and a member
// of code 7 that the conversions must leave alone.
#ifndef QBNC_TESTS_SUPPORT_TESTRECORD_H
#define QBNC_TESTS_SUPPORT_TESTRECORD_H

#include <cstddef>

#include "datastruct/FieldDescribe.h"

struct CTestAllTypesField {
  char Text[9];    // gap after it: Short is at 10
  short Short;
  int Int;
  long long Price;
  float Float;     // gap after it: Double is at 32
  double Double;
  long long SeqNo;
  int Skipped;     // code 7
  char Flag;

  static CFieldDescribe m_Describe;
  static void Describe() {
    CFieldDescribe& d = m_Describe;
    d.SetupMember(FT_CHAR_ARRAY, offsetof(CTestAllTypesField, Text), 9, "Text");
    d.SetupMember(FT_SHORT, offsetof(CTestAllTypesField, Short), 2, "Short");
    d.SetupMember(FT_INT, offsetof(CTestAllTypesField, Int), 4, "Int");
    d.SetupMember(FT_INT64, offsetof(CTestAllTypesField, Price), 8, "Price");
    d.SetupMember(FT_FLOAT, offsetof(CTestAllTypesField, Float), 4, "Float");
    d.SetupMember(FT_DOUBLE, offsetof(CTestAllTypesField, Double), 8, "Double");
    d.SetupMember(FT_SEQUENCE_NO, offsetof(CTestAllTypesField, SeqNo), 8, "SeqNo");
    d.SetupMember(7, offsetof(CTestAllTypesField, Skipped), 4, "Skipped");
    d.SetupMember(FT_CHAR_ARRAY, offsetof(CTestAllTypesField, Flag), 1, "Flag");
  }
};

inline CFieldDescribe CTestAllTypesField::m_Describe(0x7e01, sizeof(CTestAllTypesField), "CTestAllTypesField",
                                                     "test record", &CTestAllTypesField::Describe);

#endif
