// Root of the utility classes: a class name that can be checked at run time
// and a debug dump through the logger.
#ifndef QBNC_UTILITY_BASEOBJECT_H
#define QBNC_UTILITY_BASEOBJECT_H

#include "utility/Logger.h"

class CBaseObject {
 public:
  virtual ~CBaseObject() {}
  // True for this class's own name; a subclass answers for its name and
  // otherwise asks its base.
  virtual bool isA(const char* className);
  virtual void output(CLogger* logger, int indent = 0) = 0;
  virtual const char* getType();

  // Throws a new CDesignError("Invalid Object", file, line) unless isA(className).
  void checkType(const char* className, const char* file, int line);
};

#endif
