/*
 * Holds the build version text. It stays fixed for the whole run.
 */
#include "utility/version.h"

const char* const version = "20160812.13:00:00";
