#include "channelprotocol/Protocol.h"

#include <algorithm>

CProtocol::CProtocol(CReactor* reactor, int headerReserve, CPackage* recvPackage, CPackage* sendPackage)
    : CEventHandler(reactor),
      m_pRecvPackage(recvPackage),
      m_pSendPackage(sendPackage),
      m_nHdrReserve(headerReserve),
      m_nActiveID(0),
      m_pDefaultCallback(nullptr),
      m_pErrorHandler(nullptr),
      m_bTakesWindows(false) {}

CProtocol::~CProtocol() {
  while (!m_lowers.empty()) DetachLower(m_lowers.front());
  if (m_pRecvPackage != nullptr) m_pRecvPackage->Release();
  if (m_pSendPackage != nullptr) m_pSendPackage->Release();
}

void CProtocol::AttachLower(CProtocol* lower, unsigned int activeId) {
  m_nActiveID = activeId;
  m_nHdrReserve += lower->m_nHdrReserve;
  if (std::find(m_lowers.begin(), m_lowers.end(), lower) != m_lowers.end()) return;
  m_lowers.push_back(lower);
  lower->m_uppers.push_back(this);
}

void CProtocol::DetachLower(CProtocol* lower) {
  auto it = std::find(m_lowers.begin(), m_lowers.end(), lower);
  if (it == m_lowers.end()) return;
  m_lowers.erase(it);
  // This layer's own entry: unlinking another layer of the same id would
  // leave a pointer to this one behind after it is gone.
  auto self = std::find(lower->m_uppers.begin(), lower->m_uppers.end(), this);
  if (self != lower->m_uppers.end()) lower->m_uppers.erase(self);
}

void CProtocol::AddUpper(CProtocol* upper) { m_uppers.push_back(upper); }

CProtocol* CProtocol::RemoveUpper(unsigned int activeId) {
  for (auto it = m_uppers.begin(); it != m_uppers.end(); ++it) {
    if ((*it)->m_nActiveID == activeId) {
      CProtocol* upper = *it;
      m_uppers.erase(it);
      return upper;
    }
  }
  return nullptr;
}

int CProtocol::MakePackage(CPackage* package, CProtocol*) { return package->MakePackage(); }

int CProtocol::Send(CPackage* package, CProtocol* upper) {
  int result = MakePackage(package, upper);
  if (result < 0) return result;
  for (CProtocol* lower : m_lowers) lower->Push(package, this);
  return 0;
}

int CProtocol::Push(CPackage* package, CProtocol* upper) {
  if (m_pSendPackage == nullptr) return Send(package, upper);
  m_pSendPackage->BufAddRef(package);
  int result = Send(m_pSendPackage, upper);
  m_pSendPackage->BufRelease();
  return result;
}

int CProtocol::Pop(CPackage* package) { return PopTo(package, static_cast<unsigned int>(package->GetActiveID())); }

int CProtocol::OnRecvErrorPackage(CPackage*) { return 0; }

int CProtocol::HandlePackage(CPackage* package, CProtocol*) {
  if (m_pRecvPackage == nullptr) return Pop(package);  // a layer without frames of its own
  CPackage* frame = m_pRecvPackage;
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
      OnRecvErrorPackage(package);
      return n;
    }
    int r = Pop(frame);
    frame->BufRelease();
    if (r < 0) return r;  // refused: the frame stays for the next delivery
    package->Pop(n);
    result = r;
  }
  frame->BufRelease();
  return result;
}

int CProtocol::HandleWindow(CPackageBuffer* buffer, char* head, char* tail) {
  CPackage window;
  window.AttachWindow(buffer, head, tail);
  int result = HandlePackage(&window, nullptr);
  window.BufRelease();
  return result;
}

int CProtocol::NotifyError(int eventId, unsigned int param, void* data) {
  if (m_pErrorHandler == nullptr) return 0;
  return m_pErrorHandler->SendEvent(eventId, param, data);
}
