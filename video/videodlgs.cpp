#include "video/videovcl.h"

// Placeholders until the video dialogs land.
int TVideoVCL::Setup() { return 0; }
int TVideoVCL::SetupSensity() { return 0; }
