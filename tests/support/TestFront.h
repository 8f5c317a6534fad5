// A loopback front for tests: accepts TCP connections on 127.0.0.1 and
// speaks XMP, the compression header and QBNC with its own code
// (FrontCodec.h). It records every frame and package it receives, can be
// scripted through a package handler, and sends whatever a test asks for,
// well-formed or not. One connection at a time: a new one replaces the old.
#ifndef QBNC_TESTS_SUPPORT_TESTFRONT_H
#define QBNC_TESTS_SUPPORT_TESTFRONT_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/FrontCodec.h"
#include "support/Deadline.h"

class CTestFront {
 public:
  // Called on the front's thread for each package received; it may send.
  typedef std::function<void(CTestFront& front, const front::TPackage& package)> THandler;

  CTestFront();
  ~CTestFront();
  CTestFront(const CTestFront&) = delete;
  CTestFront& operator=(const CTestFront&) = delete;

  int GetPort() const { return m_nPort; }
  // "tcp://127.0.0.1:<port>"
  std::string Location() const;
  // A blocking client socket connected to the front, once the front has
  // accepted it; -1 on failure.
  int ConnectClient();

  void SetPackageHandler(THandler handler);
  // Called on the front's thread with each QBNC package received (header
  // and body, uncompressed); the bytes it leaves in reply are written back.
  typedef std::function<void(const char* package, size_t length, std::string& reply)> TAnswerer;
  // Lean serving, for the round-trip benchmark: blocking reads on the
  // connection, each package handed to answer as it completes, nothing
  // recorded and the package handler not called. Set before the client
  // connects.
  void SetLeanAnswerer(TAnswerer answer);
  // Writes the bytes to the current connection; false without one.
  bool Send(const std::string& bytes);
  bool SendPackage(const front::TPackage& package, bool zeroRun = false);
  // Closes the current connection from the front's side.
  void Close();

  // Bounded waits (milliseconds); false when the time ran out.
  bool WaitForFrames(size_t count, int timeout = kWaitMs);
  bool WaitForPackages(size_t count, int timeout = kWaitMs);
  // Until count connections have been accepted in all.
  bool WaitForAccepted(int count, int timeout = kWaitMs);
  int Accepted();
  // Until the current connection is closed, by either side.
  bool WaitForClose(int timeout = kWaitMs);

  std::vector<front::TFrame> Frames();
  std::vector<front::TPackage> Packages();
  std::string Received();
  // True once a received frame header was invalid or a type-2 frame held
  // no valid package.
  bool SawError();
  void ClearRecord();

 private:
  void Run();
  void Accept();
  void ReadConnection();
  void ServeLean(int fd, const TAnswerer& answer);
  void CloseConnection();
  bool WaitFor(const std::function<bool()>& done, int timeout);

  int m_nListen;
  int m_nPort;
  std::atomic<bool> m_bStop;
  std::thread m_thread;

  std::mutex m_writeLock;  // held across writes and while the socket closes
  std::mutex m_lock;       // the record and the connection state
  std::condition_variable m_changed;
  int m_nConnection;
  int m_nAccepted;
  bool m_bPeerClosed;
  front::CFrameReader m_reader;
  std::vector<front::TFrame> m_frames;
  std::vector<front::TPackage> m_packages;
  std::string m_received;
  bool m_bError;
  THandler m_handler;
  TAnswerer m_answerer;
};

#endif
