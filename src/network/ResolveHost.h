// Host name to IPv4 address for the connectors.
#ifndef QBNC_NETWORK_RESOLVEHOST_H
#define QBNC_NETWORK_RESOLVEHOST_H

#include <netinet/in.h>

// The first IPv4 address of a host name (the last one with last set: the
// SOCKS requests use that one). Reentrant (gethostbyname_r), since several
// connect threads may resolve at once.
bool ResolveHost(const char* host, struct in_addr* address, bool last = false);

// The address to connect to for host and port: a host starting with a
// letter is resolved, anything else is taken as dotted digits. False when
// the name does not resolve.
bool ServerAddress(const char* host, int port, struct sockaddr_in* address);

#endif
