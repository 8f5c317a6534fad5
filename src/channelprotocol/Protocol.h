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

  // Pop for a frame whose active id the caller has read.
  int PopTo(CPackage* package, unsigned int id) {
    for (CProtocol* upper : m_uppers) {
      if (upper->m_nActiveID == id) return upper->HandlePackage(package, this);
    }
    if (m_pDefaultCallback != nullptr) return m_pDefaultCallback->HandlePackage(package, this);
    return 0;
  }

  // The receive loop of HandlePackage. A layer whose class and frame class
  // are final instantiates it with them, so that every frame of its
  // connection is checked and passed up by direct calls.
  template <class TLayer, class TFrame>
  static int ReceiveFrames(TLayer* layer, TFrame* frame, CPackage* package);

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
};

template <class TLayer, class TFrame>
int CProtocol::ReceiveFrames(TLayer* layer, TFrame* frame, CPackage* package) {
  int result = 0;
  while (package->Length() > 0) {
    frame->BufAddRef(package);
    int length = package->Length();
    int n = frame->ValidPackage();
    if (n == -1) break;  // incomplete: wait for more bytes
    // A frame must consume something and no more than is there; anything
    // else from a package type is as bad as an invalid header, and would
    // otherwise loop forever or run past the received bytes.
    if (n >= 0 && (n == 0 || n > length)) n = -2;
    if (n < 0) {
      frame->BufRelease();
      layer->OnRecvErrorPackage(package);
      return n;
    }
    int r = layer->Pop(frame);
    frame->BufRelease();
    if (r < 0) return r;  // refused: the frame stays for the next delivery
    package->Pop(n);
    result = r;
  }
  frame->BufRelease();
  return result;
}

#endif
