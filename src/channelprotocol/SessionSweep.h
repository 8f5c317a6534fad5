// Ending every session a factory counts, shared by the session factories.
#ifndef QBNC_CHANNELPROTOCOL_SESSIONSWEEP_H
#define QBNC_CHANNELPROTOCOL_SESSIONSWEEP_H

#include "channelprotocol/Session.h"
#include "datastruct/HashMap.h"
#include "event/Mutex.h"

// Disconnects the sessions of the map one at a time with the reason. The
// lock guards the map and is not held while a session disconnects: its
// callbacks take it to uncount the session.
void DisconnectEachSession(CHashMap<unsigned int, CSession*>& sessions, CMutex& lock, int reason);

#endif
