#pragma once
// Where the centre of the live-video overlay lies in the camera picture.
// The calibration-table component places that pixel at the stage position
// when a picture is read or the live table follows the stage; the video
// component's overlay completes this class, the component only borrows it.
class TOverlayCentreProvider {
 public:
  virtual ~TOverlayCentreProvider() = default;
  // The overlay centre in pixels of the picture; false when the overlay
  // cannot say (no overlay yet), and the picture's centre is used instead.
  virtual bool GetOverlayCentre(float& px, float& py) = 0;
};
