#pragma once
// The main window's links: which component talks to which. It hands the
// measuring controller its views, tables and the adapters of the video,
// readout, SPC and tree (it owns the adapters), binds the SPC views to the
// SPC component, and routes every component event to the status display or
// the commands. Unlink takes the events off again before the window goes.
#include <memory>

#include "app/mapimgdoclinks.h"
#include "spc/vcl/prgspcvcl.h"

class TDataToolCommands;
class TDataToolStatus;
class TMachineXYZLink;
class TObjTreeAdapter;
class TSolid;
class TVideoVclLink;
struct TDataToolParts;

// The SPC component as the measuring controller's link (the video and
// readout links are in app/videolink.h).
class TSpcPrgLinkAdapter : public TSpcPrgLink {
 public:
  explicit TSpcPrgLinkAdapter(TPrgSpcVcl* spc) : FSpc(spc) {}
  TComponent* LinkComponent() override { return FSpc; }
  void DeleteSpcLastOne() override { FSpc->DeleteSpcLastOne(); }
  int GetPeriod() override { return FSpc->GetSpcPrg()->Period; }

 private:
  TPrgSpcVcl* FSpc;
};

class TDataToolLinks {
 public:
  TDataToolLinks(TDataToolParts& parts, TDataToolCommands& commands, TDataToolStatus& status);
  ~TDataToolLinks();

  // The SPC views on the SPC component (before the commands are built).
  void LinkSpcViews();
  // The controller's components and every event.
  void Link();
  // No component's event reaches the window any more.
  void Unlink();

 private:
  void AddSpcTestFromResult(TSolid* feature);
  TDataToolParts& P;
  TDataToolCommands& C;
  TDataToolStatus& S;
  std::unique_ptr<TVideoVclLink> FVideoLink;
  std::unique_ptr<TMachineXYZLink> FMachineLink;
  std::unique_ptr<TSpcPrgLinkAdapter> FSpcLink;
  std::unique_ptr<TObjTreeAdapter> FTreeLink;
};
