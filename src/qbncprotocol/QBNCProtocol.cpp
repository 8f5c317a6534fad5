#include "qbncprotocol/QBNCProtocol.h"

#include "channelprotocol/ChannelProtocol.h"

CQBNCPubEndPoint::CQBNCPubEndPoint(CReadOnlyFlow* flow, unsigned short series, int startId, CProtocol* protocol)
    : m_nSequenceSeries(series), m_pFlow(flow), m_pProtocol(protocol), m_nReadId(startId) {
  // A flow holds whole packages, header included: the window takes the
  // largest body behind its header.
  m_package.ConstructAllocate(QBNC_PACKAGE_BUFFER_SIZE + QBNCHLEN, QBNC_PUB_HEAD_ROOM);
  m_reader.AttachFlow(flow, startId);
}

void CQBNCPubEndPoint::MoveTo(int id) {
  m_reader.SetId(id);
  m_nReadId.store(id, std::memory_order_release);
}

bool CQBNCPubEndPoint::HasUnpublished() {
  // Unequal rather than greater: a flow that restarted its count in a new
  // phase is read again from 0.
  return m_pFlow->GetCount() != m_nReadId.load(std::memory_order_acquire);
}

CQBNCPubEndPoint::~CQBNCPubEndPoint() {}

bool CQBNCPubEndPoint::ReadNext() {
  // Each call ends here once the flow is sent: no read, no window to open.
  if (m_reader.AtEnd()) return false;
  for (;;) {
    m_package.AllocateMax();
    int length = m_reader.GetNext(m_package.Address(), m_package.Length());
    m_nReadId.store(m_reader.GetId(), std::memory_order_release);
    if (length < 0) return false;
    m_package.Truncate(length);
    // An object that is not a whole package would go out with its old
    // header inside the body; it is skipped instead.
    if (m_package.ValidPackage() >= 0) return true;
  }
}

int CQBNCPubEndPoint::PublishSend() {
  int sent = 0;
  while (sent < QBNC_PUBLISH_BATCH) {
    if (!ReadNext()) break;
    m_package.m_QBNCHeader.SequenceNumber = static_cast<unsigned int>(m_reader.GetId());
    m_package.m_QBNCHeader.SequenceSeries = m_nSequenceSeries;
    if (m_pProtocol->Send(&m_package, nullptr) != 0) break;
    sent++;
  }
  return sent;
}

CQBNCPackage* CQBNCPubEndPoint::GetNextDataPackage() {
  if (!ReadNext()) return nullptr;
  m_package.m_QBNCHeader.SequenceNumber = static_cast<unsigned int>(m_reader.GetId());
  m_package.m_QBNCHeader.SequenceSeries = m_nSequenceSeries;
  return &m_package;
}

int CQBNCSubEndPoint::HandlePackage(CQBNCPackage* package) {
  // Compared in 64 bits: a number near 2^32 must not wrap into sequence.
  long long count = m_pSubscriber->GetReceivedCount();
  long long number = package->m_QBNCHeader.SequenceNumber;
  if (number == count + 1) {
    m_pSubscriber->HandleMessage(package);
    return SUB_TAKEN;
  }
  if (number <= count) return SUB_DUPLICATE;
  return SUB_GAP;
}

CQBNCProtocol::CQBNCProtocol(CReactor* reactor) : CProtocol(reactor, QBNCHLEN, new CQBNCPackage, new CQBNCPackage) {
  SetTakesWindows();
}

CQBNCProtocol::~CQBNCProtocol() { Clear(); }

// A package's content length must reach exactly the end of what the layer
// below gives, so each delivery is one package: the window itself.
int CQBNCProtocol::HandlePackage(CPackage* package, CProtocol*) {
  return HandleWindow(package->GetPackageBuffer(), package->Address(), package->GetTail());
}

int CQBNCProtocol::HandleWindow(CPackageBuffer* buffer, char* head, char* tail) {
  CQBNCPackage* frame = static_cast<CQBNCPackage*>(m_pRecvPackage);
  frame->AttachWindow(buffer, head, tail);
  int n = frame->ValidPackage();
  int result = 0;
  if (n >= 0) {
    result = Pop(frame);
  } else if (n != -1) {  // -1: too short to be a package
    // The frame still shows the whole window, as the layer below gave it.
    OnRecvErrorPackage(frame);
    result = n;
  }
  frame->BufRelease();
  return result;
}

int CQBNCProtocol::Pop(CPackage* package) {
  unsigned short series = static_cast<CQBNCPackage*>(package)->m_QBNCHeader.SequenceSeries;
  CQBNCSubEndPoint* endPoint = GetSubEndPoint(series);
  if (endPoint == nullptr) return PopTo(package, series);
  int result = endPoint->HandlePackage(static_cast<CQBNCPackage*>(package));
  if (result != SUB_GAP) return 0;
  // Waiting would stall every later package behind this one; the next
  // login resumes the series from the count instead. The end point is
  // gone once the session has handled the event.
  NotifyError(EVENT_CHANNEL_READ_ERROR, 0, this);
  return -1;
}

int CQBNCProtocol::OnRecvErrorPackage(CPackage*) {
  NotifyError(EVENT_QBNC_PACKAGE_ERROR, 0, this);
  return 0;
}

void CQBNCProtocol::Publish(CReadOnlyFlow* flow, unsigned short series, int startId) {
  CQBNCPubEndPoint* endPoint = GetPubEndPoint(series);
  if (endPoint == nullptr) {
    endPoint = new CQBNCPubEndPoint(flow, series, startId, this);
    m_pubEndPoints.Insert(series, endPoint);
    OrderPubEndPoints();
  }
  endPoint->MoveTo(startId);
}

void CQBNCProtocol::UnPublish(unsigned short series) {
  CQBNCPubEndPoint* endPoint = GetPubEndPoint(series);
  if (endPoint == nullptr) return;
  m_pubEndPoints.Erase(series);
  OrderPubEndPoints();
  delete endPoint;
}

void CQBNCProtocol::RegisterSubscriber(CQBNCSubscriber* subscriber) {
  unsigned short series = subscriber->GetSequenceSeries();
  if (GetSubEndPoint(series) != nullptr) return;
  m_subEndPoints.Insert(series, new CQBNCSubEndPoint(subscriber));
}

void CQBNCProtocol::UnRegisterSubscriber(CQBNCSubscriber* subscriber) {
  unsigned short series = subscriber->GetSequenceSeries();
  CQBNCSubEndPoint* endPoint = GetSubEndPoint(series);
  if (endPoint == nullptr) return;
  m_subEndPoints.Erase(series);
  delete endPoint;
}

CQBNCPubEndPoint* CQBNCProtocol::GetPubEndPoint(unsigned short series) {
  auto* node = m_pubEndPoints.Find(series);
  return node != nullptr ? node->value : nullptr;
}

CQBNCSubEndPoint* CQBNCProtocol::GetSubEndPoint(unsigned short series) {
  auto* node = m_subEndPoints.Find(series);
  return node != nullptr ? node->value : nullptr;
}

void CQBNCProtocol::SetCommPhaseNo(unsigned short phase) {
  for (auto* node = m_subEndPoints.Begin(); node != nullptr; node = m_subEndPoints.Next(node)) {
    node->value->GetSubscriber()->SetCommPhaseNo(phase);
  }
}

void CQBNCProtocol::OrderPubEndPoints() {
  m_pubOrder.clear();
  for (auto* node = m_pubEndPoints.Begin(); node != nullptr; node = m_pubEndPoints.Next(node)) {
    m_pubOrder.push_back(node->value);
  }
}

void CQBNCProtocol::PublishSend() {
  // By index: should a send end the session, the list is empty afterwards.
  for (size_t i = 0; i < m_pubOrder.size(); i++) m_pubOrder[i]->PublishSend();
}

bool CQBNCProtocol::HasUnpublished() {
  for (CQBNCPubEndPoint* endPoint : m_pubOrder) {
    if (endPoint->HasUnpublished()) return true;
  }
  return false;
}

void CQBNCProtocol::Clear() {
  for (auto* node = m_subEndPoints.Begin(); node != nullptr; node = m_subEndPoints.Next(node)) delete node->value;
  m_subEndPoints.Clear();
  for (auto* node = m_pubEndPoints.Begin(); node != nullptr; node = m_pubEndPoints.Next(node)) delete node->value;
  m_pubEndPoints.Clear();
  m_pubOrder.clear();
}
