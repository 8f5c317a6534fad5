// The top layer of a front connection. Downwards it publishes flows as
// numbered sequence series; upwards it routes received packages by series
// to their subscriber, or to the session's package handler.
#ifndef QBNC_QBNCPROTOCOL_QBNCPROTOCOL_H
#define QBNC_QBNCPROTOCOL_QBNCPROTOCOL_H

#include <atomic>
#include <vector>

#include "channelprotocol/Protocol.h"
#include "datastruct/FlowReader.h"
#include "datastruct/HashMap.h"
#include "qbncprotocol/QBNCPackage.h"

// Sent synchronously to the session when a received package's length is
// inconsistent.
const int EVENT_QBNC_PACKAGE_ERROR = 0xA001;

const int QBNC_PUBLISH_BATCH = 40;
const int QBNC_PUB_HEAD_ROOM = 1000;

class CQBNCSubscriber {
 public:
  virtual ~CQBNCSubscriber() {}
  virtual void SetCommPhaseNo(unsigned short phase) = 0;
  // Must not change while the subscriber is registered.
  virtual unsigned short GetSequenceSeries() = 0;
  // The packages of the series taken so far.
  virtual int GetReceivedCount() = 0;
  // Takes the next package in sequence; its count then grows by one.
  virtual int HandleMessage(CQBNCPackage* package) = 0;
};

class CQBNCPubEndPoint {
 public:
  CQBNCPubEndPoint(CReadOnlyFlow* flow, unsigned short series, int startId, CProtocol* protocol);
  virtual ~CQBNCPubEndPoint();

  void MoveTo(int id);
  // Sends up to 40 packages of the flow; gives how many went out.
  int PublishSend();
  // Whether the flow holds packages not yet read, told without the lock
  // that guards the reading (the flow's count against the reader's id as
  // last stored): any thread may ask before deciding to take that lock.
  bool HasUnpublished();
  // The next package of the flow, or null at its end.
  CQBNCPackage* GetNextDataPackage();
  CReadOnlyFlow* GetFlow() const { return m_pFlow; }

 private:
  // Reads the next flow object into the package; false at the end.
  bool ReadNext();

  unsigned short m_nSequenceSeries;
  CReadOnlyFlow* m_pFlow;  // not owned
  CProtocol* m_pProtocol;
  CQBNCPackage m_package;
  CFlowReader m_reader;
  std::atomic<int> m_nReadId;  // the reader's id, stored after each move
};

// What a subscriber end point made of a package of its series.
enum TSubscribeResult {
  SUB_TAKEN = 0,      // the next in sequence: handed to the subscriber
  SUB_DUPLICATE = 1,  // at or below the count: had it already, dropped
  SUB_GAP = -1        // beyond count + 1: packages are missing
};

class CQBNCSubEndPoint {
 public:
  explicit CQBNCSubEndPoint(CQBNCSubscriber* subscriber) : m_pSubscriber(subscriber) {}
  virtual ~CQBNCSubEndPoint() {}

  int HandlePackage(CQBNCPackage* package);
  CQBNCSubscriber* GetSubscriber() const { return m_pSubscriber; }

 private:
  CQBNCSubscriber* m_pSubscriber;  // not owned
};

class CQBNCProtocol final : public CProtocol {
 public:
  explicit CQBNCProtocol(CReactor* reactor);
  ~CQBNCProtocol() override;

  // Routes by series. A package that shows a gap in its subscribed series
  // ends the session as a read failure (0x1001) and is refused.
  int HandlePackage(CPackage* package, CProtocol* lower) override;
  int HandleWindow(CPackageBuffer* buffer, char* head, char* tail) override;
  int Pop(CPackage* package) override;
  int OnRecvErrorPackage(CPackage* package) override;

  void Publish(CReadOnlyFlow* flow, unsigned short series, int startId);
  void UnPublish(unsigned short series);
  // The first subscriber of a series keeps it.
  void RegisterSubscriber(CQBNCSubscriber* subscriber);
  void UnRegisterSubscriber(CQBNCSubscriber* subscriber);
  CQBNCPubEndPoint* GetPubEndPoint(unsigned short series);
  CQBNCSubEndPoint* GetSubEndPoint(unsigned short series);
  void SetCommPhaseNo(unsigned short phase);
  // Every publisher end point in map order, so series 1 goes before 4.
  void PublishSend();
  // Whether an end point's flow holds packages not yet published. On the
  // thread that changes the end points, or under the lock of the sends.
  bool HasUnpublished();
  // Deletes every end point; subscribers and flows are left alone.
  void Clear();

 private:
  // Refills m_pubOrder after the publisher end points changed.
  void OrderPubEndPoints();

  CHashMap<unsigned short, CQBNCSubEndPoint*> m_subEndPoints;
  CHashMap<unsigned short, CQBNCPubEndPoint*> m_pubEndPoints;
  // The publisher end points in map order, walked on every reactor pass.
  std::vector<CQBNCPubEndPoint*> m_pubOrder;
};

#endif
