#include "app/mapimgdoc.h"

// Placeholders until the live-video tools land.
void TMapImgDocVCL::CorrectVideo() {}
void TMapImgDocVCL::CorrectVideoCircle() {}
