// The SOCKS4, SOCKS4a and SOCKS5 client exchanges on a socket already
// connected to the proxy, ending in a CONNECT to the front.
#ifndef QBNC_SOCKSNETWORK_SOCKS_H
#define QBNC_SOCKSNETWORK_SOCKS_H

#include <sys/time.h>

#include <cstddef>

// Results of socks4_connect and socks5_connect.
enum {
  SOCKS_GRANTED = 0,
  SOCKS_NO_HOST = 1,
  SOCKS_FAILED = 2,
  SOCKS_HOST_TOO_LONG = 3,
  SOCKS_GREETING_TIMEOUT = 4,
  SOCKS_GREETING_EXCEPTION = 5,
};

// The longest reply: SOCKS5 with a 255-byte domain name.
const int SOCKS_REPLY_SIZE = 262;
const int DEFAULT_SOCKS_WAIT_MS = 30000;

int socks4_connect(int sock, const char* user, const char* host, int port, bool socks4a);
int socks5_connect(int sock, const char* user, const char* password, const char* host, int port, bool localResolve);

// The calling thread's last SOCKS message and system error number.
const char* GetProxyInfo();
int GetProxyErrorCode();

// Waits for readSock to be readable and writeSock writable (-1 leaves a
// side out) for at most timeout ms (below 0: no limit; 0: only a look).
// -1 on failure or when the thread's connect is aborted, 0 on time-out,
// else 1 (readable) + 2 (writable) + 4 (exceptional condition).
int socket_ready(int readSock, int writeSock, int timeout);
// Reads exactly size bytes, each round waiting up to timeout ms. 0 when
// all came, else -1; *got tells how many did.
int blockread_all(int sock, char* buffer, int size, int* got, long timeout);

size_t socks_strlcat(char* dst, const char* src, size_t size);
struct timeval get_tvnow();
long get_tvdiff(struct timeval newer, struct timeval older);

// Seam: the longest wait of one step of a negotiation.
void SetSocksWaitTime(int milliseconds);
int GetSocksWaitTime();

#endif
