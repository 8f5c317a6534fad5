/*
 * Switches a descriptor to non-blocking mode through FIONBIO, repeating the ioctl while a signal
 * interrupts it.
 */
#include "network/SocketMode.h"

#include <sys/ioctl.h>

#include <cerrno>

int SetNonBlockingMode(int fd) {
  int on = 1;
  int rc;
  do {
    rc = ioctl(fd, FIONBIO, &on);
  } while (rc < 0 && errno == EINTR);
  return rc;
}
