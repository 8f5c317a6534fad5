// Reading one setting straight from a configuration file. Every problem
// is fatal: a missing file, a line without a name or longer than 127
// characters, a missing name, a value that does not fit the buffer.
#ifndef QBNC_UTILITY_CONFIG_H
#define QBNC_UTILITY_CONFIG_H

// The value of the first line with that name, terminated. bufferLength
// counts the terminator.
void GetConfigString(const char* fileName, const char* name, char* buffer, int bufferLength);
// The value as a decimal integer; text that is no number gives 0.
int GetConfigInt(const char* fileName, const char* name);

#endif
