/*
 * Forwards the measuring controller's requests to a video panel and a machine readout, so that the
 * controller needs only the link interfaces. Mouse events travel the other way: handlers installed
 * on the panel pass them to whichever handlers the link holds at that moment, and drop them if
 * none is set. The video component must outlive its link, because the link's destructor still
 * writes to it. Mask pictures bypass the panel and go to the shared live overlay.
 */
#include "app/videolink.h"

#include "platform/vcl/picture.h"
#include "readout/machinexyz.h"
#include "video/overlay.h"
#include "video/videovcl.h"

TVideoVclLink::TVideoVclLink(TVideoVCL* video) : FVideo(video) {
  // The panel has one handler for each event, so a second link on the same panel would take the
  // mouse away from the first.
  FVideo->OnMouseDown = [this](int b, unsigned s, int x, int y) {
    if (OnMouseDown) OnMouseDown(b, s, x, y);
  };
  FVideo->OnMouseMove = [this](unsigned s, int x, int y) {
    if (OnMouseMove) OnMouseMove(s, x, y);
  };
  FVideo->OnMouseUp = [this](int b, unsigned s, int x, int y) {
    if (OnMouseUp) OnMouseUp(b, s, x, y);
  };
}

TVideoVclLink::~TVideoVclLink() {
  // The handlers hold this link's address and must not stay on the panel after it is gone.
  FVideo->OnMouseDown = nullptr;
  FVideo->OnMouseMove = nullptr;
  FVideo->OnMouseUp = nullptr;
}

TComponent* TVideoVclLink::LinkComponent() { return FVideo; }

void TVideoVclLink::SetOverlayCentre(int x, int y) {
  if (FVideo->GetOverlayCentX() != x) FVideo->SetCentX(x);
  if (FVideo->GetOverlayCentY() != y) FVideo->SetCentY(y);
}
int TVideoVclLink::OverlayCentX() { return FVideo->GetOverlayCentX(); }
int TVideoVclLink::OverlayCentY() { return FVideo->GetOverlayCentY(); }
int TVideoVclLink::VideoWidth() { return FVideo->GetVideo() ? FVideo->GetVideo()->GetWidth() : 0; }
int TVideoVclLink::VideoHeight() { return FVideo->GetVideo() ? FVideo->GetVideo()->GetHeight() : 0; }
bool TVideoVclLink::GetPreview() { return FVideo->GetPreview(); }
void TVideoVclLink::SetPreview(bool on) { FVideo->SetPreview(on); }
HBITMAP TVideoVclLink::GrabBitmapPreview() { return FVideo->GrabBitmapPreview(); }
HBITMAP TVideoVclLink::GrabBitmap() { return FVideo->GrabBitmap(); }

void TVideoVclLink::SetVideoMaskBitmap(TBitmap* mask) {
  // A null or empty mask leaves the present overlay as it is; it does not clear it.
  if (!mask || mask->Empty()) return;
  if (!LiveOverlay().SetVideoMaskBitmap(mask->Handle())) {
    // When the first attempt is refused, a layer of the mask's own width and height is made and
    // the copy is tried again.
    LiveOverlay().CreateOverlayLayer(mask->Width(), mask->Height());
    LiveOverlay().SetVideoMaskBitmap(mask->Handle());
  }
}

TCanvas* TVideoVclLink::PanelCanvas() {
  TImage* image = FVideo->GetImage();
  // Callers must expect null until the panel has a picture with a size.
  if (!image || image->Picture()->Bitmap()->Empty()) return nullptr;
  return image->Canvas();
}

TComponent* TMachineXYZLink::LinkComponent() { return FMachine; }
bool TMachineXYZLink::IsReadoutEnabled() { return FMachine->Enabled(); }
void TMachineXYZLink::ForceRead() { FMachine->ForceRead(); }
int TMachineXYZLink::KeyInShow() { return FMachine->KeyInShow(); }
