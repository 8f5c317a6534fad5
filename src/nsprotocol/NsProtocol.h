// The one layer above the channel on a name-server session: every delivery
// goes up as one package and every package goes down as it is.
#ifndef QBNC_NSPROTOCOL_NSPROTOCOL_H
#define QBNC_NSPROTOCOL_NSPROTOCOL_H

#include "channelprotocol/Protocol.h"

class CNsProtocol : public CProtocol {
 public:
  explicit CNsProtocol(CReactor* reactor);
  ~CNsProtocol() override;
};

#endif
