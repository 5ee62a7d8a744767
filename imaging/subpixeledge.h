#pragma once
// Edge positions between pixels, from the grey levels of a picture.
//
// A binarised contour or the first step along a sampled line places an
// edge to the whole pixel, and on the object's side of it, so a hole and a
// disc of the same edge come out a pixel apart. The grey profile across the
// edge tells where the edge is: for a picture whose pixels average the light
// falling on them, the area under the normalised profile (the fraction of
// the dark side) is the edge's distance from the profile's start, whatever
// the threshold and for any blur that is symmetric about the edge.
class TImgPic;

struct TEdgeRefineParams {
  double HalfLength = 4.0;   // the profile runs +-HalfLength pixels about the edge
  double Step = 0.5;         // between profile samples
  int MinContrast = 12;      // grey levels between the two sides, else no edge
  double MaxShift = 3.0;     // a refined point this far away is not this edge
  int Across = 1;            // the profile is the mean of 2 Across + 1 lines a pixel apart
};

// Refines (x, y), a picture position near an edge, to the edge's position
// along the direction (dx, dy); with (0, 0) the local grey gradient's. The
// profile is averaged over parallel lines a pixel apart (the edge taken as
// straight over them) and recentred on its result until it settles. false
// (x, y unchanged) when there is no clear edge there or (x, y) is not in
// the picture.
bool RefineEdgePoint(const TImgPic& pic, double& x, double& y, double dx = 0, double dy = 0,
                     const TEdgeRefineParams& params = TEdgeRefineParams());

// The grey value at (x, y), bilinear between pixel centres, positions held
// inside the picture. 0 for a picture without pixels.
double GreyAt(const TImgPic& pic, double x, double y);
