/*
 * Matches only the root class's own name; checkType turns a failed match into a thrown error.
 */
#include "utility/BaseObject.h"

#include <cstring>

#include "utility/Error.h"

bool CBaseObject::isA(const char* className) { return strcmp(className, "CBaseObject") == 0; }

const char* CBaseObject::getType() { return "CBaseObject"; }

void CBaseObject::checkType(const char* className, const char* file, int line) {
  // isA is virtual, so a subclass's override decides here.
  if (!isA(className)) throw new CDesignError("Invalid Object", file, line);
}
