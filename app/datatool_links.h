#pragma once
// The SPC component as the measuring controller's link (the video and
// readout links are in app/videolink.h).
#include "app/mapimgdoclinks.h"
#include "spc/vcl/prgspcvcl.h"

class TSpcPrgLinkAdapter : public TSpcPrgLink {
 public:
  explicit TSpcPrgLinkAdapter(TPrgSpcVcl* spc) : FSpc(spc) {}
  TComponent* LinkComponent() override { return FSpc; }
  void DeleteSpcLastOne() override { FSpc->DeleteSpcLastOne(); }
  int GetPeriod() override { return FSpc->GetSpcPrg()->Period; }

 private:
  TPrgSpcVcl* FSpc;
};
