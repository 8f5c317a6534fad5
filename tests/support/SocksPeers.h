// The real SOCKS proxies of the tests, started on a free loopback port:
// microsocks (SOCKS5, optionally with a user and password) and danted
// (SOCKS4 and 5, from a configuration the test writes, running as the
// current user). Each gives the port; 0 when the program is not installed
// (a test may skip then), -1 when it is but could not be started (a broken
// set-up, which a test must not hide); why says what went wrong.
#ifndef QBNC_TESTS_SUPPORT_SOCKSPEERS_H
#define QBNC_TESTS_SUPPORT_SOCKSPEERS_H

#include <string>

#include "support/PeerProcess.h"

int StartMicrosocks(CPeerProcess& process, const std::string& user, const std::string& password, std::string* why);
// configFile: where the configuration is written.
int StartDanted(CPeerProcess& process, const std::string& configFile, std::string* why);

#endif
