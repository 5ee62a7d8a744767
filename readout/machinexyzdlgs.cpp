#include "readout/machinexyz.h"

// Placeholders until the readout dialogs land.
int TMachineXYZ::Setup() { return 2; }
int TMachineXYZ::KeyInShow() { return 2; }
int TMachineXYZ::SetLookupTableDlg() { return 2; }
bool TMachineXYZ::LargeDlgShow() { return false; }
