// The hardware address of the network interface that carries a socket,
// as the login reports it to the front.
#ifndef QBNC_USERAPI_ETHERNETMAC_H
#define QBNC_USERAPI_ETHERNETMAC_H

// Room for the text: 17 characters and a NUL.
constexpr int kEthernetMACSize = 18;

// Finds the interface whose IPv4 address is the socket's local address
// (127.0.0.1 when the socket has none that can be read), the last such in
// the interface list, and writes its hardware address into mac as
// "XX:XX:XX:XX:XX:XX" in upper-case hexadecimal. 0 when an interface
// matched (mac is left as it was if its hardware address cannot be read),
// -1 when none did or the list cannot be had.
int GetEthernetMACOfSocket(int fd, char* mac);

#endif
