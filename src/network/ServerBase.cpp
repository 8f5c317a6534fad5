/*
 * Keeps the acceptor's service name without owning it; accepting is left to subclasses.
 */
#include "network/ServerBase.h"

CServerBase::CServerBase(CServiceName* name) : m_pServiceName(name) {}

CServerBase::~CServerBase() {}
