#pragma once
// The measuring controller's links to the live video and the readout: the
// video component and the readout component seen through the interfaces of
// app/mapimgdoclinks.h. Each adapter borrows its component and names it as
// the link's component, so the controller's link is cleared when it goes.
#include "app/mapimgdoclinks.h"

class TMachineXYZ;
class TVideoVCL;

class TVideoVclLink : public TVideoLink {
 public:
  // Passes the panel's mouse on to this link's events.
  explicit TVideoVclLink(TVideoVCL* video);
  ~TVideoVclLink() override;
  TComponent* LinkComponent() override;
  void SetOverlayCentre(int x, int y) override;
  int OverlayCentX() override;
  int OverlayCentY() override;
  int VideoWidth() override;
  int VideoHeight() override;
  bool GetPreview() override;
  void SetPreview(bool on) override;
  HBITMAP GrabBitmapPreview() override;
  HBITMAP GrabBitmap() override;
  // Copied into the live overlay's image layer, made at the video's size
  // when there is none yet.
  void SetVideoMaskBitmap(TBitmap* mask) override;
  // The picture that receives the grabs.
  TCanvas* PanelCanvas() override;

 private:
  TVideoVCL* FVideo;
};

class TMachineXYZLink : public TMachineLink {
 public:
  explicit TMachineXYZLink(TMachineXYZ* machine) : FMachine(machine) {}
  TComponent* LinkComponent() override;
  bool IsReadoutEnabled() override;
  void ForceRead() override;
  int KeyInShow() override;

 private:
  TMachineXYZ* FMachine;
};
