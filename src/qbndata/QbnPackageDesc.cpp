#include "qbndata/QbnPackageDesc.h"

#include <cstring>

#include "qbndata/QbnData.h"
#include "utility/Logger.h"

// The field-use arrays, one per package kind. They hold only constants (field
// ids and descriptor addresses), so they are complete before any code runs at
// load, descriptors or not.
#define QBN_PACKAGE(name, tid) static TFieldUse QBN##name##FieldUse[] = {
#define QBN_USE(record, least, most) \
  {CQBN##record##Field::FIELD_ID, &CQBN##record##Field::m_Describe, least, most},
#define QBN_PACKAGE_END(name) };
#include "qbndata/QbnPackages.def"
#include "qbndata/QbnUndef.h"

#define QBN_PACKAGE(name, tid) \
  {tid, static_cast<int>(sizeof(QBN##name##FieldUse) / sizeof(TFieldUse)), QBN##name##FieldUse},
#define QBN_USE(record, least, most)
#define QBN_PACKAGE_END(name)
TPackageDefine QBNPackageDefines[] = {
#include "qbndata/QbnPackages.def"
};
#include "qbndata/QbnUndef.h"
const int g_nQBNPackageDefineCount = static_cast<int>(sizeof(QBNPackageDefines) / sizeof(QBNPackageDefines[0]));

CQBNCPackageDefineMap::CQBNCPackageDefineMap(TPackageDefine* defines, int count) {
  for (int i = 0; i < count; i++) Insert(defines[i].tid, &defines[i]);
}

CQBNCPackageDefineMap::~CQBNCPackageDefineMap() {}

// Built before every other static object of the library (the record
// descriptors included, whose addresses it only stores), and so destroyed
// after all of them.
CQBNCPackageDefineMap g_QBNCPackageDefineMap __attribute__((init_priority(150)))(QBNPackageDefines,
                                                                               g_nQBNPackageDefineCount);

namespace {

// Members that hold passwords, one-time passwords, authentication codes and
// keys; a dump shows them empty.
const char* const kSecretMembers[] = {"Password",    "OldPassword",     "NewPassword", "BankPassWord",
                                      "NewBankPassWord", "OneTimePassword", "FirstOTP",  "SecondOTP",
                                      "AuthCode",    "PreAuthCode",     "AuthInfo",    "AuthKey",
                                      "PinKey",      "MacKey",          "Token"};

void BlankSecrets(char* record, const CFieldDescribe* description) {
  for (int k = 0; k < description->MemberCount; k++) {
    const TMemberDesc& m = description->Members[k];
    if (m.nType != FT_CHAR_ARRAY) continue;
    for (const char* secret : kSecretMembers) {
      if (strcmp(m.szName, secret) == 0) {
        memset(record + m.nStructOffset, 0, m.nSize);
        break;
      }
    }
  }
}

}  // namespace

void QBNC_DEBUG_BODY(unsigned int tid, CFieldSet* package, CLogger* logger) {
  logger->output("\tQBNC PACKAGE CONTENT START\n");
  CQBNCPackageDefineMap::TNode* node = g_QBNCPackageDefineMap.Find(tid);
  if (node == nullptr) {
    logger->output("\tCan't find package define [0x%08x]\n", tid);
    return;
  }
  const TPackageDefine* define = node->value;
  // Larger than any record; a field shorter than its record decodes with a
  // zero tail, and nothing past the field is read.
  alignas(8) char buffer[10000];
  for (CFieldTypeIterator it(package->Address(), package->GetTail()); !it.IsEnd(); it.Next()) {
    for (int i = 0; i < define->fieldUseCount; i++) {
      const TFieldUse& use = define->fieldUseList[i];
      if (use.FieldID != it.GetFieldID()) continue;
      it.Retrieve(use.pFieldDescribe, buffer);
      BlankSecrets(buffer, use.pFieldDescribe);
      FIELD_DEBUG(buffer, use.pFieldDescribe, logger);
      break;
    }
  }
  logger->output("\tQBNC PACKAGE CONTENT END\n");
}
