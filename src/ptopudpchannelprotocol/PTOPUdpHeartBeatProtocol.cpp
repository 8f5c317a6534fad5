/*
 * Heartbeat layer stacked on a UDP session's channel layer. Every datagram in or out, and each
 * heartbeat sent, stamps the last-activity time in whole reactor seconds. A two-byte datagram
 * counts as a heartbeat and goes straight to the upper handler; anything else goes through the
 * base layer. With heartbeats enabled, a 5-second timer sends one whenever more than 4 seconds
 * have passed since the last stamp.
 */
#include "ptopudpchannelprotocol/PTOPUdpHeartBeatProtocol.h"

#include <cstdio>

#include "event/Reactor.h"
#include "utility/Logger.h"

namespace {
// Quiet for longer than this, the check sends a heartbeat.
const unsigned int kQuietSeconds = 4;
const int kHeartBeatLength = 2;
}  // namespace

CPTOPUdpHeartBeatPackage::CPTOPUdpHeartBeatPackage() {}

CPTOPUdpHeartBeatPackage::~CPTOPUdpHeartBeatPackage() {}

int CPTOPUdpHeartBeatPackage::GetActiveID() { return 1; }

int CPTOPUdpHeartBeatPackage::ValidPackage() { return Length(); }

int CPTOPUdpHeartBeatPackage::MakePackage() { return 0; }

int CPTOPUdpHeartBeatPackage::MakePTOPUdpHeartBeatPackage() {
  CPackageBuffer* buffer = GetPackageBuffer();
  // The formatting also writes a terminator after the two bytes, so the buffer needs room for
  // three.
  if (buffer == nullptr || buffer->Length() < kHeartBeatLength + 1) return -1;
  char* start = buffer->Data();
  snprintf(start, static_cast<size_t>(buffer->Length()), "%c%c", '`', '~');
  SetData(start, kHeartBeatLength);
  return kHeartBeatLength;
}

CPTOPUdpHeartBeatProtocol::CPTOPUdpHeartBeatProtocol(CReactor* reactor)
    : CProtocol(reactor, 1024, new CPTOPUdpHeartBeatPackage, new CPTOPUdpHeartBeatPackage),
      m_nLastActivity(0),
      m_bHeartbeat(false) {
  // Set here rather than in the initializer list because Now reads the reactor that the base
  // constructor stored.
  m_nLastActivity = Now();
}

CPTOPUdpHeartBeatProtocol::~CPTOPUdpHeartBeatProtocol() {}

unsigned int CPTOPUdpHeartBeatProtocol::Now() const {
  return m_pReactor != nullptr ? m_pReactor->GetClockSeconds() : 0;
}

void CPTOPUdpHeartBeatProtocol::EnableHeartbeat(bool on) {
  // Repeating the current setting leaves the timer alone.
  if (m_bHeartbeat == on) return;
  if (on) {
    SetTimer(TIMER_UDP_HEARTBEAT, UDP_HEARTBEAT_INTERVAL_MS);
  } else {
    KillTimer(TIMER_UDP_HEARTBEAT);
  }
  m_bHeartbeat = on;
}

int CPTOPUdpHeartBeatProtocol::Pop(CPackage* package) {
  m_nLastActivity = Now();
  // Any two-byte datagram is taken as a heartbeat, whatever its bytes are.
  if (package->Length() == kHeartBeatLength) {
    if (UseNetIOLog) CLogger::GetInstance()->output(7, "Heartbeat Receive[PTOPUdpHeartBeat]\n");
    CProtocolCallback* handler = GetUpperHandler();
    return handler != nullptr ? handler->HandlePackage(package, this) : 0;
  }
  return CProtocol::Pop(package);
}

int CPTOPUdpHeartBeatProtocol::OnRecvErrorPackage(CPackage*) {
  NotifyError(EVENT_UDP_HEARTBEAT_PACKAGE_ERROR, 0, this);
  return 0;
}

int CPTOPUdpHeartBeatProtocol::Push(CPackage* package, CProtocol* upper) {
  m_nLastActivity = Now();
  return CProtocol::Push(package, upper);
}

int CPTOPUdpHeartBeatProtocol::SendHeartBeat() {
  CPTOPUdpHeartBeatPackage* package = new CPTOPUdpHeartBeatPackage;
  package->ConstructAllocate(UDP_SESSION_BUFFER_SIZE, 0);
  package->MakePTOPUdpHeartBeatPackage();
  m_nLastActivity = Now();
  if (UseNetIOLog) CLogger::GetInstance()->output(7, "Heartbeat Send[PTOPUdpHeartBeat]\n");
  int result = Send(package, nullptr);
  if (result < 0) NotifyError(EVENT_UDP_HEARTBEAT_SEND_ERROR, 0, this);
  package->Release();
  return result;
}

void CPTOPUdpHeartBeatProtocol::OnTimer(int timerId) {
  if (timerId != TIMER_UDP_HEARTBEAT) return;
  // Example: with the last stamp at 100, a check at 105 gives 5 > 4 and sends, but a check at 104
  // does not.
  if (Now() - m_nLastActivity > kQuietSeconds) SendHeartBeat();
}

CPTOPUdpHeartBeatSession::CPTOPUdpHeartBeatSession(CReactor* reactor, CChannel* channel)
    : CPTOPUdpSession(reactor, channel, UDP_SESSION_BUFFER_SIZE),
      m_pHeartBeatProtocol(new CPTOPUdpHeartBeatProtocol(reactor)) {
  // Stacks this layer on the channel layer with id 0, and routes its errors to this session's
  // HandleEvent.
  m_pHeartBeatProtocol->AttachLower(m_pChannelProtocol, 0);
  m_pHeartBeatProtocol->RegisterErrorHandler(this);
}

// This runs before the base destructor, so the heartbeat layer is gone before the channel layer it
// sits on.
CPTOPUdpHeartBeatSession::~CPTOPUdpHeartBeatSession() { delete m_pHeartBeatProtocol; }

int CPTOPUdpHeartBeatSession::HandleEvent(int eventId, unsigned int param, void* data) {
  // The heartbeat layer's send and package error events fall in this range and are dropped here,
  // so they never disconnect the session.
  if (eventId >= 0x3001 && eventId <= 0x3003) return 0;
  return CPTOPUdpSession::HandleEvent(eventId, param, data);
}
