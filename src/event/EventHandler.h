// The base of everything a reactor serves: sockets, timers and events.
#ifndef QBNC_EVENT_EVENTHANDLER_H
#define QBNC_EVENT_EVENTHANDLER_H

class CReactor;

class CEventHandler {
 public:
  explicit CEventHandler(CReactor* reactor);
  // Removes the handler's timers and IO registration and clears it out of
  // the events still queued for it (those then reach the dispatcher).
  virtual ~CEventHandler();
  CEventHandler(const CEventHandler&) = delete;
  CEventHandler& operator=(const CEventHandler&) = delete;

  // Called on the reactor thread. The results of HandleInput and
  // HandleOutput are not used by the reactor.
  virtual int HandleInput();
  virtual int HandleOutput();
  virtual void OnTimer(int timerId);
  virtual int HandleEvent(int eventId, unsigned int param, void* data);
  // A handler registered for IO sets both ids: a socket to poll, 0 for
  // none, or a negative value to be served in every pass in which the
  // reactor dispatches IO. The default writes nothing.
  virtual void GetIds(int* readId, int* writeId);

  // A periodic timer: replaces the handler's timer of that id and fires
  // every interval milliseconds, the first time one interval from now.
  // Reactor thread only (or before the reactor runs).
  void SetTimer(int timerId, int interval);
  // Removes the handler's timer of that id; 0 removes all its timers.
  void KillTimer(int timerId);
  // Queues the event for this handler; any thread. False when the queue
  // is full (the event is dropped).
  bool PostEvent(int eventId, unsigned int param, void* data);
  // Has the reactor thread handle the event and gives its result; any
  // thread. On the reactor thread, or while the reactor does not run, the
  // event is handled at once on the calling thread.
  int SendEvent(int eventId, unsigned int param, void* data);

  CReactor* GetReactor() const { return m_pReactor; }

 protected:
  CReactor* m_pReactor;  // not owned
};

#endif
