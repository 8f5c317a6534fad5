// Switching a socket to non-blocking mode for the connectors and channels.
#ifndef QBNC_NETWORK_SOCKETMODE_H
#define QBNC_NETWORK_SOCKETMODE_H

// Turns FIONBIO on, again when a signal cuts the call short; the ioctl's
// result (errno tells why on -1).
int SetNonBlockingMode(int fd);

#endif
