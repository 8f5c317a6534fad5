// One layer of a protocol stack. Sending walks down: each layer writes its
// header into the head room of the one package the top layer filled and
// hands it to its lower layers. Receiving walks up: each layer cuts the
// bytes its lower layer received into frames, strips its header and passes
// each frame to the upper layer registered under the frame's active id.
#ifndef QBNC_CHANNELPROTOCOL_PROTOCOL_H
#define QBNC_CHANNELPROTOCOL_PROTOCOL_H

#include <vector>

#include "datastruct/Package.h"
#include "event/EventHandler.h"

class CProtocol;

// Receiver of what a layer passes upwards. A negative result refuses the
// frame: it is not consumed and is offered again with the next input.
class CProtocolCallback {
 public:
  virtual int HandlePackage(CPackage* package, CProtocol* protocol) = 0;
  virtual ~CProtocolCallback() {}
};

class CProtocol : public CProtocolCallback, public CEventHandler {
 public:
  // headerReserve is the layer's own header; the packages are owned and may
  // be null for a layer that never uses them.
  CProtocol(CReactor* reactor, int headerReserve, CPackage* recvPackage, CPackage* sendPackage);
  // Detaches from every lower layer; the layers above are left alone (the
  // session destroys its stack from the top down).
  ~CProtocol() override;

  // The receive loop over the bytes a lower layer passes up.
  int HandlePackage(CPackage* package, CProtocol* lower) override;
  // A layer whose every delivery is one frame running to the end of what it
  // is given may take it as a window over its lower layer's buffer (null
  // for bytes the lower layer holds otherwise), kept by the caller for the
  // call: the lower layer then needs no package of its own for the frame.
  // Such a layer does here exactly what its HandlePackage does with a
  // package of that window. The default hands a package of it to
  // HandlePackage.
  virtual int HandleWindow(CPackageBuffer* buffer, char* head, char* tail);
  bool TakesWindows() const { return m_bTakesWindows; }

  // Puts this layer on top of lower under activeId. Attach bottom first, so
  // that the header reserve already includes every layer below.
  virtual void AttachLower(CProtocol* lower, unsigned int activeId);
  virtual void DetachLower(CProtocol* lower);
  // Adds this layer's header and hands the package to every lower layer.
  // upper is the layer the package came from, null for a direct send.
  virtual int Send(CPackage* package, CProtocol* upper);
  // Hands a received frame to the upper layer of its active id.
  virtual int Pop(CPackage* package);
  // A lower layer's package whose frame header is invalid.
  virtual int OnRecvErrorPackage(CPackage* package);
  // What a lower layer offers the layers above: the upper layer's package
  // is taken into this layer's send package and sent on.
  virtual int Push(CPackage* package, CProtocol* upper);
  // Builds this layer's header in front of the package.
  virtual int MakePackage(CPackage* package, CProtocol* upper);

  void AddUpper(CProtocol* upper);
  // Unlinks and gives the first upper layer with that id, or null.
  CProtocol* RemoveUpper(unsigned int activeId);

  // Receiver of frames that no upper layer claims.
  void RegisterUpperHandler(CProtocolCallback* callback) { m_pDefaultCallback = callback; }
  CProtocolCallback* GetUpperHandler() const { return m_pDefaultCallback; }
  // The handler (the session) to which failures are reported as events.
  void RegisterErrorHandler(CEventHandler* handler) { m_pErrorHandler = handler; }
  CEventHandler* GetErrorHandler() const { return m_pErrorHandler; }

  int GetHdrReserve() const { return m_nHdrReserve; }
  unsigned int GetActiveID() const { return m_nActiveID; }
  int GetLowerCount() const { return static_cast<int>(m_lowers.size()); }
  CProtocol* GetLower(int index) const { return m_lowers[index]; }
  int GetUpperCount() const { return static_cast<int>(m_uppers.size()); }
  CProtocol* GetUpper(int index) const { return m_uppers[index]; }

 protected:
  // Sends a failure event to the error handler, if any; its result or 0.
  int NotifyError(int eventId, unsigned int param, void* data);

  // For a layer whose HandlePackage just calls HandleWindow.
  void SetTakesWindows() { m_bTakesWindows = true; }

  // The first upper layer of the id in attach order, or null.
  CProtocol* FindUpper(unsigned int id) const {
    for (CProtocol* upper : m_uppers) {
      if (upper->m_nActiveID == id) return upper;
    }
    return nullptr;
  }

  // Pop for a frame whose active id the caller has read.
  int PopTo(CPackage* package, unsigned int id) {
    CProtocol* upper = FindUpper(id);
    if (upper != nullptr) return upper->HandlePackage(package, this);
    if (m_pDefaultCallback != nullptr) return m_pDefaultCallback->HandlePackage(package, this);
    return 0;
  }

  // PopTo of frame set to the window [head, tail) over buffer; an upper
  // layer that takes windows gets the window, and frame is not touched.
  int PopWindowTo(unsigned int id, CPackage* frame, CPackageBuffer* buffer, char* head, char* tail) {
    CProtocol* upper = FindUpper(id);
    if (upper != nullptr && upper->m_bTakesWindows) return upper->HandleWindow(buffer, head, tail);
    frame->AttachWindow(buffer, head, tail);
    int result = PopTo(frame, id);
    frame->BufRelease();
    return result;
  }

  CPackage* m_pRecvPackage;
  CPackage* m_pSendPackage;

 private:
  std::vector<CProtocol*> m_lowers;  // attach order
  // Upper layers in attach order. Each lower layer keeps its own list, so
  // a layer above two lower layers cannot tangle their lists.
  std::vector<CProtocol*> m_uppers;
  int m_nHdrReserve;
  unsigned int m_nActiveID;
  CProtocolCallback* m_pDefaultCallback;
  CEventHandler* m_pErrorHandler;
  bool m_bTakesWindows;
};

#endif
