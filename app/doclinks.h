#pragma once
// TDocLinks: the components the measuring controller links (published
// references, none owned). Each link is cleared when its component is
// removed; one component may fill several links (the measuring view is
// also the picture source), and each link keeps the component it names, so
// a removal is matched without touching the dying object.
#include "app/mapimgdoclinks.h"

class TComponent;
class TImage;
class TImgTabVcl;
class TImgView;
class TPrgListBox;
class TPrgVcl;
class TSolidObjVcl;

class TDocLinks {
 public:
  TImgTabVcl* GetImgTabVcl() const { return FImgTabVcl; }
  void SetImgTabVcl(TImgTabVcl* c);
  TImgTabVcl* GetVideoTabVcl() const { return FVideoTabVcl; }
  void SetVideoTabVcl(TImgTabVcl* c);
  TMachineLink* GetMachineXYZ() const { return FMachineXYZ; }
  void SetMachineXYZ(TMachineLink* c);
  TImage* GetImageSrc() const { return FImageSrc; }
  void SetImageSrc(TImage* c);
  TImage* GetImageTmp() const { return FImageTmp; }
  void SetImageTmp(TImage* c);
  TImgView* GetIMEAVcl() const { return FIMEAVcl; }
  void SetIMEAVcl(TImgView* c);
  TImgView* GetImgWholeVcl() const { return FImgWholeVcl; }
  void SetImgWholeVcl(TImgView* c);
  TSpcPrgLink* GetPrgSpcVcl() const { return FPrgSpcVcl; }
  void SetPrgSpcVcl(TSpcPrgLink* c);
  TObjTreeLink* GetObjTree() const { return FObjTree; }
  void SetObjTree(TObjTreeLink* c);
  TPrgListBox* GetPrgListBox() const { return FPrgListBox; }
  void SetPrgListBox(TPrgListBox* c);
  TSolidObjVcl* GetObjVcl() const { return FObjVcl; }
  void SetObjVcl(TSolidObjVcl* c);
  TPrgVcl* GetPrgVcl() const { return FPrgVcl; }
  void SetPrgVcl(TPrgVcl* c);
  TVideoLink* GetVideoVcl() const { return FVideoVcl; }
  void SetVideoVcl(TVideoLink* c);
  // The tool picture on the video panel.
  void SetVideoTool(TImage* tool);

 protected:
  // self: the component told of the linked components' removal.
  explicit TDocLinks(TComponent& self) : FSelf(self) {}
  virtual ~TDocLinks() = default;
  // Every link to the removed component cleared.
  void LinkRemoved(TComponent* component);
  // The document link changed or went (its features are no longer ours).
  virtual void DocumentLinkChanged() {}
  // The video link changed: its mouse events go to the new one.
  virtual void VideoLinkChanged(TVideoLink* /*old*/, TVideoLink* /*now*/) {}

  TImgTabVcl* FImgTabVcl = nullptr;
  TImgTabVcl* FVideoTabVcl = nullptr;
  TMachineLink* FMachineXYZ = nullptr;
  TImage* FImageSrc = nullptr;
  TImage* FImageTmp = nullptr;
  TImgView* FIMEAVcl = nullptr;
  TImgView* FImgWholeVcl = nullptr;
  TSpcPrgLink* FPrgSpcVcl = nullptr;
  TObjTreeLink* FObjTree = nullptr;
  TPrgListBox* FPrgListBox = nullptr;
  TSolidObjVcl* FObjVcl = nullptr;
  TPrgVcl* FPrgVcl = nullptr;
  TVideoLink* FVideoVcl = nullptr;
  TImage* FVideoTool = nullptr;

 private:
  // In the order a removal is matched.
  enum TLinkId {
    lkImgTabVcl,
    lkImageSrc,
    lkIMEAVcl,
    lkImgWholeVcl,
    lkPrgSpcVcl,
    lkObjTree,
    lkPrgListBox,
    lkVideoTabVcl,
    lkMachineXYZ,
    lkImageTmp,
    lkObjVcl,
    lkPrgVcl,
    lkVideoVcl,
    lkVideoTool,
    lkCount
  };
  void Link(TLinkId id, TComponent* component);
  void ClearLink(TLinkId id);
  TComponent& FSelf;
  TComponent* FLinkComponent[lkCount] = {};
};
