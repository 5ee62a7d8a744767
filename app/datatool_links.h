#pragma once
// The main window's components as the measuring controller's links.
#include "app/mapimgdoclinks.h"
#include "readout/machinexyz.h"
#include "spc/vcl/prgspcvcl.h"
#include "video/videovcl.h"

class TVideoLinkAdapter : public TVideoLink {
 public:
  explicit TVideoLinkAdapter(TVideoVCL* video) : FVideo(video) {}
  TComponent* LinkComponent() override { return FVideo; }
  void SetOverlayCentre(int x, int y) override {
    if (FVideo->GetOverlayCentX() != x || FVideo->GetOverlayCentY() != y) FVideo->SetOverlayCenter(x, y);
  }

 private:
  TVideoVCL* FVideo;
};

class TMachineLinkAdapter : public TMachineLink {
 public:
  explicit TMachineLinkAdapter(TMachineXYZ* machine) : FMachine(machine) {}
  TComponent* LinkComponent() override { return FMachine; }
  bool IsReadoutEnabled() override { return FMachine->Enabled(); }

 private:
  TMachineXYZ* FMachine;
};

class TSpcPrgLinkAdapter : public TSpcPrgLink {
 public:
  explicit TSpcPrgLinkAdapter(TPrgSpcVcl* spc) : FSpc(spc) {}
  TComponent* LinkComponent() override { return FSpc; }
  void DeleteSpcLastOne() override { FSpc->DeleteSpcLastOne(); }
  int GetPeriod() override { return FSpc->GetSpcPrg()->Period; }

 private:
  TPrgSpcVcl* FSpc;
};
