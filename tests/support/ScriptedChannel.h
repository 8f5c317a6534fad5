// A stream channel without a socket: reads hand out queued input chunks,
// writes take at most `allowance` bytes (negative: they fail).
#ifndef QBNC_TESTS_SUPPORT_SCRIPTEDCHANNEL_H
#define QBNC_TESTS_SUPPORT_SCRIPTEDCHANNEL_H

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "network/Channel.h"

class CScriptedStreamChannel : public CChannel {
 public:
  explicit CScriptedStreamChannel(TChannelType type = CT_STREAM) : CChannel(type, 1000) {}
  int allowance = 1 << 30;
  std::string written;
  std::vector<int> writes;  // the size of each write taken
  int disconnects = 0;
  std::deque<std::string> input;
  bool closedPeer = false;  // reads fail once the input is used up
  int reads = 0;            // reads asked for, empty ones included
  // The input counts as held inside the transport, as a TLS channel holds
  // decrypted bytes that no poll of the socket shows.
  bool inputPending = false;

  bool HasPendingInput() override { return inputPending && !input.empty(); }

 protected:
  int ReadImp(int size, char* buffer) override {
    reads++;
    if (input.empty()) return closedPeer ? -1 : 0;
    std::string& next = input.front();
    int n = std::min<int>(size, static_cast<int>(next.size()));
    if (n > 0) memcpy(buffer, next.data(), n);
    next.erase(0, n);
    if (next.empty()) input.pop_front();
    return n;
  }
  int WriteImp(int length, char* data) override {
    if (allowance < 0) return -1;
    int n = std::min(length, allowance);
    written.append(data, n);
    writes.push_back(n);
    return n;
  }
  bool AvailableImp() override { return true; }
  bool DisconnectImp() override {
    disconnects++;
    return false;
  }
  bool CheckConnectionImp() override { return true; }
};

#endif
