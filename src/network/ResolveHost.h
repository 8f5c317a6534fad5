// Host name to IPv4 address for the connectors.
#ifndef QBNC_NETWORK_RESOLVEHOST_H
#define QBNC_NETWORK_RESOLVEHOST_H

#include <netinet/in.h>

// The IPv4 address of a host: a text that reads as an address (every form
// inet_aton takes, 127.1 and 0x7f.1 included) as it stands, any other
// looked up by name, whatever its first character, so that a mistyped
// address fails here instead of becoming 255.255.255.255. A text with a
// blank or a control character in it is never an address, since inet_aton
// would read only what comes before the blank. Of a name's
// addresses the first (the last one with last set: the SOCKS requests use
// that one). On failure *reason, when given, says why in the resolver's
// words. Reentrant (gethostbyname_r), since several connect threads may
// resolve at once.
bool ResolveHost(const char* host, struct in_addr* address, bool last = false, const char** reason = nullptr);

// Says on standard error that host did not resolve, and why.
void ReportUnresolvedHost(const char* host, const char* reason);

// The address to connect to for host and port, resolved as above. False,
// after the report on standard error, when the host does not resolve.
bool ServerAddress(const char* host, int port, struct sockaddr_in* address);

#endif
