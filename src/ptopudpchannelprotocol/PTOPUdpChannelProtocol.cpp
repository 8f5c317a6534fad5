/*
 * Bottom layer of a UDP session, one datagram per package each way: input is read into a single
 * reused receive package and popped upward, and output is written straight to the channel with
 * nothing queued, so the output, flush and timer hooks only check the connection.
 */
#include "ptopudpchannelprotocol/PTOPUdpChannelProtocol.h"

#include "channelprotocol/ChannelProtocol.h"
#include "network/Channel.h"

// A size of zero or less becomes 1, so the buffer always holds at least one byte.
CPTOPUdpChannelPackage::CPTOPUdpChannelPackage(int size) : m_nSize(size > 0 ? size : 1) {
  ConstructAllocate(m_nSize, 0);
}

CPTOPUdpChannelPackage::~CPTOPUdpChannelPackage() {}

int CPTOPUdpChannelPackage::GetActiveID() { return 0; }

int CPTOPUdpChannelPackage::ValidPackage() { return Length(); }

int CPTOPUdpChannelPackage::ReadFromChannel(CChannel* channel) {
  char* start = GetPackageBuffer()->Data();
  // Emptying the window first means a failed or empty read leaves no earlier datagram visible.
  SetData(start, 0);
  int n = channel->Read(m_nSize, start);
  if (n > 0) SetData(start, n);
  return n;
}

CPTOPUdpChannelProtocol::CPTOPUdpChannelProtocol(CReactor* reactor, CChannel* channel, int size)
    : CProtocol(reactor, 0, nullptr, nullptr), m_pChannel(channel), m_recvPackage(size) {}

CPTOPUdpChannelProtocol::~CPTOPUdpChannelProtocol() {}

int CPTOPUdpChannelProtocol::HandleInput() {
  int n = m_recvPackage.ReadFromChannel(m_pChannel);
  if (n < 0) {
    NotifyError(EVENT_CHANNEL_READ_ERROR, 0, this);
    return -1;
  }
  if (n == 0) return 0;
  return Pop(&m_recvPackage);
}

int CPTOPUdpChannelProtocol::HandleOutput() {
  m_pChannel->CheckConnection();
  return 0;
}

int CPTOPUdpChannelProtocol::Flush() {
  m_pChannel->CheckConnection();
  return 0;
}

void CPTOPUdpChannelProtocol::OnTimer(int) { m_pChannel->CheckConnection(); }

// The write id is always 0 because nothing ever waits to be sent.
void CPTOPUdpChannelProtocol::GetIds(int* readId, int* writeId) {
  if (m_pChannel->Available()) {
    *readId = m_pChannel->GetSelectId();
  } else {
    *readId = 0;
  }
  *writeId = 0;
}

int CPTOPUdpChannelProtocol::Push(CPackage* package, CProtocol*) {
  int length = package->Length();
  return m_pChannel->Write(length, package->Address()) == length ? 0 : -1;
}
