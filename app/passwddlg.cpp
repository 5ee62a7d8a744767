#include "app/mapimgdoc.h"

// Placeholder until the password dialogs land: no lock.
int TMapImgDocVCL::CheckPassword() { return 1; }
