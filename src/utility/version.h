// The build version of the library, reported by the version operations of
// both APIs and by the monitoring output.
#ifndef QBNC_UTILITY_VERSION_H
#define QBNC_UTILITY_VERSION_H

// Points at the same text for the whole run.
extern const char* const version;

#endif
