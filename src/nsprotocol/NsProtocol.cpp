/*
 * Builds the name-server layer with 0 and two new CNsPackage objects, so this layer adds no
 * framing of its own.
 */
#include "nsprotocol/NsProtocol.h"

#include "nsprotocol/NsPackage.h"

CNsProtocol::CNsProtocol(CReactor* reactor) : CProtocol(reactor, 0, new CNsPackage(), new CNsPackage()) {}

CNsProtocol::~CNsProtocol() {}
