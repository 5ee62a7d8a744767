/*
 * Each link is kept twice: the typed pointer the controller uses, and in FLinkComponent the
 * component behind it. A setter stores the pointer and calls Link, which moves the free
 * notification of FSelf from the old component to the new. When a component goes, LinkRemoved
 * compares addresses in the table and ClearLink nulls both entries. Changes of the document and
 * video links are also passed to virtual hooks.
 */
#include "app/doclinks.h"

#include <algorithm>
#include <iterator>

#include "app/prglistbox.h"
#include "app/prgvcl.h"
#include "geometry/vcl/solidobjvcl.h"
#include "imaging/imgtabvcl.h"
#include "imaging/imgview.h"
#include "platform/component/component.h"
#include "platform/vcl/picture.h"

void TDocLinks::Link(TLinkId id, TComponent* component) {
  TComponent* old = FLinkComponent[id];
  FLinkComponent[id] = component;
  // The table already holds the new entry here, so the search sees only the other uses of old. If
  // one component fills lkImageSrc and lkIMEAVcl and only lkImageSrc is changed, the notification
  // stays for the remaining link.
  if (old && old != component &&
      std::find(std::begin(FLinkComponent), std::end(FLinkComponent), old) == std::end(FLinkComponent))
    FSelf.RemoveFreeNotification(old);
  if (component) FSelf.FreeNotification(component);
}

void TDocLinks::ClearLink(TLinkId id) {
  FLinkComponent[id] = nullptr;
  switch (id) {
    case lkImgTabVcl: FImgTabVcl = nullptr; break;
    case lkImageSrc: FImageSrc = nullptr; break;
    case lkIMEAVcl: FIMEAVcl = nullptr; break;
    case lkImgWholeVcl: FImgWholeVcl = nullptr; break;
    case lkPrgSpcVcl: FPrgSpcVcl = nullptr; break;
    case lkObjTree: FObjTree = nullptr; break;
    case lkPrgListBox: FPrgListBox = nullptr; break;
    case lkVideoTabVcl: FVideoTabVcl = nullptr; break;
    case lkMachineXYZ: FMachineXYZ = nullptr; break;
    case lkImageTmp: FImageTmp = nullptr; break;
    // The pointer is nulled before the hook runs, so DocumentLinkChanged finds no document to
    // reach for.
    case lkObjVcl:
      FObjVcl = nullptr;
      DocumentLinkChanged();
      break;
    case lkPrgVcl: FPrgVcl = nullptr; break;
    case lkVideoVcl: FVideoVcl = nullptr; break;
    case lkVideoTool: FVideoTool = nullptr; break;
    case lkCount: break;
  }
}

void TDocLinks::LinkRemoved(TComponent* component) {
  if (!component) return;
  // Every link to it: a link left behind would dangle.
  for (int id = 0; id < lkCount; ++id)
    if (FLinkComponent[id] == component) ClearLink(static_cast<TLinkId>(id));
}

void TDocLinks::SetImgTabVcl(TImgTabVcl* c) {
  FImgTabVcl = c;
  Link(lkImgTabVcl, c);
}
void TDocLinks::SetVideoTabVcl(TImgTabVcl* c) {
  FVideoTabVcl = c;
  Link(lkVideoTabVcl, c);
}
void TDocLinks::SetMachineXYZ(TMachineLink* c) {
  FMachineXYZ = c;
  Link(lkMachineXYZ, c ? c->LinkComponent() : nullptr);
}
void TDocLinks::SetImageSrc(TImage* c) {
  FImageSrc = c;
  Link(lkImageSrc, c);
}
void TDocLinks::SetImageTmp(TImage* c) {
  FImageTmp = c;
  Link(lkImageTmp, c);
}
void TDocLinks::SetIMEAVcl(TImgView* c) {
  FIMEAVcl = c;
  Link(lkIMEAVcl, c);
}
void TDocLinks::SetImgWholeVcl(TImgView* c) {
  FImgWholeVcl = c;
  Link(lkImgWholeVcl, c);
}
void TDocLinks::SetPrgSpcVcl(TSpcPrgLink* c) {
  FPrgSpcVcl = c;
  Link(lkPrgSpcVcl, c ? c->LinkComponent() : nullptr);
}
void TDocLinks::SetObjTree(TObjTreeLink* c) {
  FObjTree = c;
  Link(lkObjTree, c ? c->LinkComponent() : nullptr);
}
void TDocLinks::SetPrgListBox(TPrgListBox* c) {
  FPrgListBox = c;
  Link(lkPrgListBox, c);
}
void TDocLinks::SetObjVcl(TSolidObjVcl* c) {
  // Compared before the assignment: setting the same document again must not run the hook.
  const bool changed = c != FObjVcl;
  FObjVcl = c;
  Link(lkObjVcl, c);
  if (changed) DocumentLinkChanged();
}
void TDocLinks::SetPrgVcl(TPrgVcl* c) {
  FPrgVcl = c;
  Link(lkPrgVcl, c);
}
void TDocLinks::SetVideoVcl(TVideoLink* c) {
  TVideoLink* old = FVideoVcl;
  FVideoVcl = c;
  Link(lkVideoVcl, c ? c->LinkComponent() : nullptr);
  // Runs on every set, even with the same link, and after both entries hold the new value.
  VideoLinkChanged(old, c);
}
void TDocLinks::SetVideoTool(TImage* tool) {
  FVideoTool = tool;
  Link(lkVideoTool, tool);
}
