// The package define table: every package kind (TID) with the records it may
// carry, the map from TID to its definition, and the package dump that uses
// them. The table serves the dump only; nothing checks a package against it.
#ifndef QBNC_QBNDATA_QBNPACKAGEDESC_H
#define QBNC_QBNDATA_QBNPACKAGEDESC_H

#include "datastruct/FieldDescribe.h"
#include "datastruct/FieldSet.h"
#include "datastruct/HashMap.h"

class CLogger;

// One record that a package may carry, with its least and most count.
struct TFieldUse {
  unsigned int FieldID;  // always the field id of the descriptor
  CFieldDescribe* pFieldDescribe;
  int nMinOccur;
  int nMaxOccur;
};

// One package kind.
struct TPackageDefine {
  unsigned int tid;
  int fieldUseCount;
  TFieldUse* fieldUseList;
};

extern TPackageDefine QBNPackageDefines[];
extern const int g_nQBNPackageDefineCount;

class CQBNCPackageDefineMap : public CHashMap<unsigned int, TPackageDefine*, HashInt> {
 public:
  // Inserts the first count rows in table order; a TID with two rows finds
  // the later one.
  CQBNCPackageDefineMap(TPackageDefine* defines, int count);
  ~CQBNCPackageDefineMap() override;
};

extern CQBNCPackageDefineMap g_QBNCPackageDefineMap;

// Writes the records of package, a package of kind tid, to logger, field by
// field; fields the definition does not list are skipped.
void QBNC_DEBUG_BODY(unsigned int tid, CFieldSet* package, CLogger* logger);

#endif
