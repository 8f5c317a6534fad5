// The name-server exchange carries raw bytes: no header either way, so a
// package is whatever its window holds.
#ifndef QBNC_NSPROTOCOL_NSPACKAGE_H
#define QBNC_NSPROTOCOL_NSPACKAGE_H

#include "datastruct/Package.h"

class CNsPackage : public CPackage {
 public:
  CNsPackage();
  ~CNsPackage() override;

  int GetActiveID() override;
  // Every byte in the window belongs to the one frame.
  int ValidPackage() override;
  int MakePackage() override;
};

#endif
