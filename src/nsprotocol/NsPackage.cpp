/*
 * Treats a name-server package as headerless: it is valid for its whole length, and making one
 * adds nothing and returns 0.
 */
#include "nsprotocol/NsPackage.h"

CNsPackage::CNsPackage() {}

CNsPackage::~CNsPackage() {}

int CNsPackage::GetActiveID() { return 0; }

int CNsPackage::ValidPackage() { return Length(); }

int CNsPackage::MakePackage() { return 0; }
