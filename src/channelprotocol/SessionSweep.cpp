#include "channelprotocol/SessionSweep.h"

void DisconnectEachSession(CHashMap<unsigned int, CSession*>& sessions, CMutex& lock, int reason) {
  for (;;) {
    lock.Lock();
    CHashMap<unsigned int, CSession*>::TNode* node = sessions.Begin();
    CSession* session = node != nullptr ? node->value : nullptr;
    lock.UnLock();
    if (session == nullptr) return;
    unsigned int id = session->GetSessionID();
    session->Disconnect(reason);
    // A callback that kept the session counted would make this loop
    // forever: a session disconnects only once.
    CLockGuard<CMutex> guard(lock);
    CHashMap<unsigned int, CSession*>::TNode* left = sessions.Find(id);
    if (left != nullptr && left->value == session) sessions.Erase(id);
  }
}
