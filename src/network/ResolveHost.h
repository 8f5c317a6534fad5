// Host name to IPv4 address for the connectors.
#ifndef QBNC_NETWORK_RESOLVEHOST_H
#define QBNC_NETWORK_RESOLVEHOST_H

#include <netinet/in.h>

// The first IPv4 address of a host name (the last one with last set: the
// SOCKS requests use that one). Reentrant (gethostbyname_r), since several
// connect threads may resolve at once.
bool ResolveHost(const char* host, struct in_addr* address, bool last = false);

#endif
